#pragma once
// Quick ways to put entries into a test tree: empty files (Touch, in
// support/file_state.h); and a matcher for the errors a listing or walk
// raises. The entries only POSIX systems have are in tree_posix.h.

#include <gmock/gmock.h>

#include "platform/run_error.h"
#include "support/file_state.h"

namespace quill::test {

// Matches a step (a callable) that raises RunError `number`.
inline auto RaisesRunError(int32_t number) {
  return testing::Throws<RunError>(testing::Property(&RunError::Number, number));
}

}  // namespace quill::test
