#pragma once
// The directory listing and the attribute query of this system. One listing is
// open at a time, for the whole process.

#include <cstdint>
#include <vector>

#include "platform/folder.h"
#include "platform/text.h"

namespace quill {

inline constexpr int32_t kAttrFilesOnly = 0;      // regular files
inline constexpr int32_t kAttrWithFolders = 16;   // regular files and folders
// kAttrDirectory is the folder bit of an attribute word (platform/folder.h).

// Starts a listing of `pathWithPattern` (a folder path followed by a pattern
// such as "*.*", or ending in the separator for every entry), ending any
// listing still open, and returns the first bare name or empty text. Raises
// RunError when the folder cannot be listed.
//
// A symbolic link to a file is listed as that file only when the file, with
// every link on the way resolved, lies inside `root` (the folder the user
// chose; by default the folder listed). Any other link to a file is passed
// over like a hidden entry, and noted (see TakePassedOverLinks): a folder
// from someone else's archive must not turn a link to a private file outside
// it into a page inside it.
Text Dir(TextView pathWithPattern, int32_t mask, TextView root = {});
// The next bare name of the open listing, or empty text at its end.
Text Dir();

// Where windows.h was included first, its GetFileAttributes is a macro for
// its own call; this name is the listing's.
#ifdef GetFileAttributes
#undef GetFileAttributes
#endif

// 16 for a folder, another value for anything else, -1 when the query fails.
int32_t GetFileAttributes(TextView path);

// True when `path`, with every link on the way resolved, names something
// inside the folder `root` (resolved the same way) or `root` itself; false
// when it lies outside or cannot be resolved.
bool LinkStaysInside(TextView root, TextView path);

// The links to files outside their root that listings passed over since the
// last call, each as the listed folder followed by its name, in listing
// order; the record starts empty again.
std::vector<Text> TakePassedOverLinks();

// Whether listings remove what killed runs left behind while they replaced a
// page (on until said otherwise). A dry run promises to change nothing, so it
// turns this off.
void SetLeftoverRemoval(bool on);

}  // namespace quill
