// Natural order on any three names (the input split at its first two
// newlines): a strict weak order, whose sort keys agree with its first step.
// Names are UTF-8 as a rule but may hold any bytes, broken sequences too.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/natural_order.h"
#include "fuzz/fuzz_input.h"

using namespace quill;

namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

int KeyCompare(std::string_view a, std::string_view b) {
  std::string keyA, keyB;
  AppendNaturalKey(keyA, a);
  AppendNaturalKey(keyB, b);
  return Sign(keyA.compare(keyB));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\n');
  const size_t second = first == std::string_view::npos ? first : input.find('\n', first + 1);
  const std::string_view names[3] = {
      input.substr(0, first),
      first == std::string_view::npos ? std::string_view() : input.substr(first + 1, second - first - 1),
      second == std::string_view::npos ? std::string_view() : input.substr(second + 1)};
  for (const std::string_view a : names) {
    QUILL_FUZZ_CHECK(!NaturalLess(a, a));
    for (const std::string_view b : names) {
      const int c = NaturalCompare(a, b);
      QUILL_FUZZ_CHECK(c == -NaturalCompare(b, a));
      QUILL_FUZZ_CHECK(Sign(c) == KeyCompare(a, b));
      // The last step compares bytes, so distinct names are never equal.
      QUILL_FUZZ_CHECK(NaturalLess(a, b) != NaturalLess(b, a) || a == b);
      for (const std::string_view d : names) {
        if (NaturalCompare(a, b) <= 0 && NaturalCompare(b, d) <= 0)
          QUILL_FUZZ_CHECK(NaturalCompare(a, d) <= 0);
        if (NaturalLess(a, b) && NaturalLess(b, d)) QUILL_FUZZ_CHECK(NaturalLess(a, d));
      }
    }
  }
  return 0;
}
