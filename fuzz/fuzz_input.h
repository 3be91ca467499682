#pragma once
// Turns fuzzer bytes into the tool's text: each pair of bytes is one 16-bit
// unit, so every unit value, lone surrogates included, can be reached.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace quill::fuzz {

inline Text UnitsOf(const uint8_t* data, size_t size) {
  Text text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

// A broken property is a crash, so the fuzzer keeps the input that showed it.
#define QUILL_FUZZ_CHECK(condition)                                              \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                    \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

}  // namespace quill::fuzz
