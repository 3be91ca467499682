#pragma once
// Counters, lengths and indices of collections and names are 16-bit signed,
// and their arithmetic detects overflow: passing 32,767 raises error 6. This is
// what limits a run to 32,767 files.

#include <cstdint>

#include "platform/run_error.h"

namespace quill {

// value as a 16-bit signed number, or RunError 6 when it does not fit.
constexpr int16_t To16(int64_t value) {
  if (value > INT16_MAX || value < INT16_MIN) Raise(err::kOverflow);
  return static_cast<int16_t>(value);
}

// a + b in 16 bits, or RunError 6.
constexpr int16_t Add16(int16_t a, int64_t b) { return To16(int64_t{a} + b); }

// 16-bit flags: True is -1, False is 0; any value other than 0 reads as True.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

}  // namespace quill
