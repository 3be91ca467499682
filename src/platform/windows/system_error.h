#pragma once
// This system's errors (GetLastError) in the run-time numbering.

#include <windows.h>

#include "platform/run_error.h"
#include "platform/text.h"

namespace quill {

// Maps a Windows error met while working on `path` onto the run-time
// numbering, as the POSIX errors are mapped: a missing file is 53 when its
// folder is there and 76 when the path above it is wrong; a file in use by
// another program, like one the user may not write, is 70.
RunError Win32ToRunError(DWORD error, TextView path);

// The same for the error the last failed call left.
inline RunError LastError(TextView path) { return Win32ToRunError(::GetLastError(), path); }

// Opens `path` for reading with `flags`, letting others go on reading,
// writing or even renaming it; a program that holds it without sharing makes
// the open fail (70). A folder, or anything that is no file on a disk (a
// device, a pipe), is no source (75), as on POSIX systems.
HANDLE OpenToRead(TextView path, DWORD flags);

}  // namespace quill
