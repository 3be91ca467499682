#pragma once
// The decoded text as a page style of its own reads it: already the bytes of
// the page's encoding, so that most of it goes from the decoder into the page
// by a copy, with every unit that a style decides on still known.
//
//   Utf8      standard UTF-8.
//   CodePage  code page 936 as AppendAnsi writes it, except a character the
//             code page lacks: kLost and then its unit, high byte first
//             (U+FFFD in its place where either byte would be a CR or an LF,
//             so that those bytes only ever end lines); one beyond U+FFFF is
//             the two halves of its pair, each so, and stands in the page as
//             one "?" like any other.
//
// In both, a unit that a page leaves out (U+FFFE and U+FFFF, and a surrogate
// that is half of no pair in a text handed over as units) is kLeftOut, a
// control, which a page leaves out as it does every other; and the text's
// own CR and LF bytes end its lines. Outside a mark no byte of a unit beyond
// ASCII is below 0x40, so there a byte below it is always a unit of its own;
// and no mark holds a CR or an LF byte.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {

enum class PageBytes { Utf8, CodePage };

inline constexpr unsigned char kLeftOut = 0x01;
inline constexpr unsigned char kLost = 0xFF;

// The bytes of the unit that begins with `lead`.
constexpr size_t UnitLength(PageBytes form, unsigned char lead) {
  if (lead < 0x80) return 1;
  if (form == PageBytes::CodePage) return lead == 0x80 ? 1 : lead == kLost ? 3 : 2;
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The first CR or LF byte of `p` from `i` on, or `n`.
inline size_t NextLineEnd(const unsigned char* p, size_t i, size_t n) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) return i + static_cast<size_t>(__builtin_ctz(ends));
  }
#endif
  while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  return i;
}

// The unit a lost character of the code page stands for in its mark.
constexpr char16_t LostMarkUnit(char16_t u) {
  const auto line = [](unsigned b) { return b == '\r' || b == '\n'; };
  return line(u >> 8) || line(u & 0xFF) ? u'\uFFFD' : u;
}

// The units of `bytes`, whole units in `form`.
void AppendPageUnits(Text& out, PageBytes form, std::string_view bytes);

// Appends a text handed over as units in the Utf8 form.
void AppendPageBytes(std::string& out, TextView text);

// Appends `text` in `form` as a page holds it (no marks); gives how many of
// its characters the code page lacks, each written as one "?".
size_t AppendPageText(std::string& out, PageBytes form, TextView text);

}  // namespace quill
