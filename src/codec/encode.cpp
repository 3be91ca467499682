#include "codec/encode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/utf.h"

namespace quill {
namespace {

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
    if (utf::PairAt(s, i, n)) {
      o = utf::PutUtf8(utf::CombinePair(s[i], s[i + 1]), o);
      i += 2;
    } else {
      // A lone surrogate is no character: the replacement character stands in.
      o = utf::PutUtf8(utf::IsSurrogate(s[i]) ? char32_t{0xFFFD} : char32_t{s[i]}, o);
      ++i;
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
    if (end < page.size() && utf::IsHighSurrogate(page[end - 1])) ++end;
    missing += AppendAnsi(out, page.substr(start, end - start));
    start = end;
  }
  if (lost) *lost = missing;
  return out;
}

}  // namespace quill
