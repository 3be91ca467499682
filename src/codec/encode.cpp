#include "codec/encode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/utf.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {
namespace {

// Four units at once, when all four are ASCII.
bool FourAscii(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0xFF80FF80FF80FF80ull) == 0;
}

// The units of a page are encoded a slice at a time: never more than these
// at once, and a surrogate pair is never cut in two.
constexpr size_t kSlice = 1 << 17;

size_t SliceEnd(TextView page, size_t start) {
  size_t end = std::min(page.size(), start + kSlice);
  if (end < page.size() && utf::IsHighSurrogate(page[end - 1])) ++end;
  return end;
}

// The standard UTF-8 form of `page` at `o`, which has room for three bytes a
// unit; gives the byte after the last one written.
unsigned char* PutUtf8(TextView page, unsigned char* o) {
  const size_t n = page.size();
  const char16_t* s = page.data();
  size_t i = 0;
  while (i < n) {
#ifdef __SSE2__
    // Runs of ASCII, sixteen units at a time.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (i + 16 <= n) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(lo, hi), high), _mm_setzero_si128())) !=
          0xFFFF) {
        break;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
      o += 16;
      i += 16;
    }
#endif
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
  return o;
}

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

}  // namespace

EncodedBytes EncodeUtf8Page(TextView page) {
  // No unit takes more than three bytes; a pair takes four for two units.
  EncodedBytes out{std::make_unique_for_overwrite<char[]>(3 + 3 * page.size()), 0};
  auto* o = reinterpret_cast<unsigned char*>(out.data.get());
  std::memcpy(o, kUtf8Mark, sizeof kUtf8Mark);
  o = PutUtf8(page, o + sizeof kUtf8Mark);
  out.size = static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data.get()));
  return out;
}

void EncodeUtf8Blocks(TextView page, const BlockSink& put) {
  // A slice, one unit more when it ends in a pair, three bytes a unit, and the mark.
  constexpr size_t kRoom = 3 * (kSlice + 1) + sizeof kUtf8Mark;
  thread_local const std::unique_ptr<unsigned char[]> buffer = std::make_unique_for_overwrite<unsigned char[]>(kRoom);
  unsigned char* const block = buffer.get();
  std::memcpy(block, kUtf8Mark, sizeof kUtf8Mark);
  unsigned char* o = block + sizeof kUtf8Mark;
  size_t start = 0;
  do {
    const size_t end = SliceEnd(page, start);
    o = PutUtf8(page.substr(start, end - start), o);
    put(std::string_view(reinterpret_cast<const char*>(block), static_cast<size_t>(o - block)));
    o = block;
    start = end;
  } while (start < page.size());
}

size_t EncodeAnsiBlocks(TextView page, const BlockSink& put) {
  thread_local std::string block;
  size_t start = 0, lost = 0;
  do {
    const size_t end = SliceEnd(page, start);
    block.clear();
    lost += AppendAnsi(block, page.substr(start, end - start));
    put(block);
    start = end;
  } while (start < page.size());
  return lost;
}

std::string EncodeAnsiPage(TextView page, size_t* lost) {
  // The conversion sizes its output for two bytes a unit. Handing it the page
  // in slices keeps that slack to one slice, while the room reserved once for
  // the whole page is taken up only as far as the bytes reach.
  std::string out;
  out.reserve(2 * page.size());
  size_t start = 0, missing = 0;
  while (start < page.size()) {
    const size_t end = SliceEnd(page, start);
    missing += AppendAnsi(out, page.substr(start, end - start));
    start = end;
  }
  if (lost) *lost = missing;
  return out;
}

}  // namespace quill
