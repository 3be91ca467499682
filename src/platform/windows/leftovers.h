#pragma once
// What killed runs left behind while they replaced a page.

#include <string>

namespace quill {

// Removes the file `path` (a full path in the "\\?\" form) named `name` when
// a process of this program began it as a replacement and left it behind: a
// hidden name of the program's own form with the number of a process that
// no longer runs, a regular file with no other name, last changed before
// this process started and open in no process (its writer shares it with no
// one while it writes). Anything else stays, and failures are passed over:
// a leftover only takes room.
void RemoveIfLeftover(const std::wstring& path, std::string_view name);

}  // namespace quill
