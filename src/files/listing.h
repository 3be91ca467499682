#pragma once
// The directory listing and the attribute query of this system. One listing is
// open at a time, for the whole process.

#include <cstdint>

#include "platform/text.h"

namespace quill {

inline constexpr int32_t kAttrFilesOnly = 0;      // regular files
inline constexpr int32_t kAttrWithFolders = 16;   // regular files and folders
inline constexpr int32_t kAttrDirectory = 16;     // the folder bit of an attribute word

// Starts a listing of `pathWithPattern` (a folder path followed by a pattern
// such as "*.*", or ending in the separator for every entry), ending any
// listing still open, and returns the first bare name or empty text. Raises
// RunError when the folder cannot be listed.
Text Dir(TextView pathWithPattern, int32_t mask);
// The next bare name of the open listing, or empty text at its end.
Text Dir();

// 16 for a folder, another value for anything else, -1 when the query fails.
int32_t GetFileAttributes(TextView path);

}  // namespace quill
