#pragma once
// The number of the RunError a step raises, 0 when it raises none.

#include <functional>

#include "platform/run_error.h"

namespace quill::test {

inline int ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace quill::test
