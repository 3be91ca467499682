#include "codec/encode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace quill {
namespace {

bool IsHigh(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Four units at once, when all four are ASCII.
bool FourAscii(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0xFF80FF80FF80FF80ull) == 0;
}

}  // namespace

EncodedBytes EncodeUtf8Page(TextView page) {
  const size_t n = page.size();
  const char16_t* s = page.data();
  // No unit takes more than three bytes; a pair takes four for two units.
  EncodedBytes out{std::make_unique_for_overwrite<char[]>(3 + 3 * n), 0};
  auto* o = reinterpret_cast<unsigned char*>(out.data.get());
  *o++ = 0xEF;
  *o++ = 0xBB;
  *o++ = 0xBF;
  size_t i = 0;
  while (i < n) {
    while (i + 4 <= n && FourAscii(s + i)) {
      for (size_t k = 0; k < 4; ++k) o[k] = static_cast<unsigned char>(s[i + k]);
      o += 4;
      i += 4;
    }
    if (i == n) break;
    const char16_t c = s[i++];
    if (c < 0x80) {
      *o++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (IsHigh(c) && i < n && IsLow(s[i])) {
      const uint32_t cp = 0x10000 + ((uint32_t{c} - 0xD800) << 10) + (uint32_t{s[i++]} - 0xDC00);
      *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (IsHigh(c) || IsLow(c)) {
      // A lone surrogate is no character: the replacement character stands in.
      *o++ = 0xEF;
      *o++ = 0xBF;
      *o++ = 0xBD;
    } else {
      *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  out.size = static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data.get()));
  return out;
}

std::string EncodeAnsiPage(TextView page, size_t* lost) {
  // The conversion sizes its output for two bytes a unit. Handing it the page
  // in slices keeps that slack to one slice, while the room reserved once for
  // the whole page is taken up only as far as the bytes reach.
  constexpr size_t kSlice = 1 << 15;
  std::string out;
  out.reserve(2 * page.size());
  size_t start = 0, missing = 0;
  while (start < page.size()) {
    size_t end = std::min(page.size(), start + kSlice);
    // A surrogate pair is one character ("?"): never cut it in two.
    if (end < page.size() && IsHigh(page[end - 1])) ++end;
    missing += AppendAnsi(out, page.substr(start, end - start));
    start = end;
  }
  if (lost) *lost = missing;
  return out;
}

}  // namespace quill
