#include "files/natural_order.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/utf.h"

namespace quill {
namespace {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int Sign(int value) { return (value > 0) - (value < 0); }

// The digit run that starts at `at`, without its leading zeros: [begin, end).
void DigitRun(std::string_view s, size_t at, size_t& begin, size_t& end) {
  begin = at;
  while (begin < s.size() && s[begin] == '0') ++begin;
  end = begin;
  while (end < s.size() && IsDigit(static_cast<unsigned char>(s[end]))) ++end;
}

int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(utf::LowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(utf::LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (IsDigit(x) && IsDigit(y)) {
      // Values of any length: without leading zeros, the longer run is the
      // larger number, and runs of one length compare digit by digit.
      size_t ab = 0, ae = 0, bb = 0, be = 0;
      DigitRun(a, i, ab, ae);
      DigitRun(b, j, bb, be);
      if (ae - ab != be - bb) return ae - ab < be - bb ? -1 : 1;
      if (const int c = std::memcmp(a.data() + ab, b.data() + bb, ae - ab); c != 0) return Sign(c);
      i = ae;
      j = be;
      continue;
    }
    const auto fx = static_cast<unsigned char>(utf::LowerAscii(x));
    const auto fy = static_cast<unsigned char>(utf::LowerAscii(y));
    if (fx != fy) return fx < fy ? -1 : 1;
    ++i;
    ++j;
  }
  return (i < a.size()) - (j < b.size());
}

void AppendNaturalKey(std::string& key, std::string_view name) {
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!IsDigit(c)) {
      key += utf::LowerAscii(name[i++]);
      continue;
    }
    // A run of digits: a byte among the digits (so that the run meets any
    // other byte as each of its digits would), the count of its digits
    // without leading zeros in two bytes, and those digits: runs of fewer
    // digits are smaller, runs of as many compare digit by digit.
    size_t begin = 0, end = 0;
    DigitRun(name, i, begin, end);
    const size_t count = end - begin;
    key += '0';
    key += static_cast<char>(count >> 8);
    key += static_cast<char>(count & 0xFF);
    key.append(name.substr(begin, count));
    i = end;
  }
}

bool NaturalLess(std::string_view a, std::string_view b) {
  if (const int c = NaturalCompare(a, b); c != 0) return c < 0;
  if (const int c = FoldedCompare(a, b); c != 0) return c < 0;
  return a < b;
}

bool NaturalLess(TextView a, TextView b) { return NaturalLess(PathToNative(a), PathToNative(b)); }

}  // namespace quill
