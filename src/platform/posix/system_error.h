#pragma once
// This system's errors (errno) in the run-time numbering.

#include "platform/run_error.h"

namespace quill {

// Maps an operating-system error (errno) met while working on `path` onto the
// run-time numbering. This is the one place where that mapping is made.
RunError ErrnoToRunError(int errno_value, TextView path);

}  // namespace quill
