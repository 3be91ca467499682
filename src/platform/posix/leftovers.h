#pragma once
// What killed runs left behind while they replaced a page.

namespace quill {

// Removes `name` in the folder open as `folderFd` when it is a file that a
// process of this program began as a replacement and left behind: a hidden
// name of the program's own form with the number of a process that no longer
// runs, a regular file of this user with no other name, last changed before
// this process started and not locked by any process. Anything else stays.
// Failures are passed over: a leftover only takes room.
void RemoveIfLeftover(int folderFd, const char* name);

}  // namespace quill
