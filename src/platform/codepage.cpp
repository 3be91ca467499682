#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "platform/utf.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {
namespace {

constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE;
constexpr unsigned kTrailFirst = 0x40, kTrailLast = 0xFE;
constexpr unsigned kTrails = kTrailLast - kTrailFirst + 1;
constexpr char16_t kEuro = u'\u20AC';

// The code page as two flat tables: decoding one pair and encoding one unit
// are then a single lookup each, which keeps a 100 MB text at memory speed.
//
// Unit of the pair (lead, trail), lead by lead, 0 where the pair is no
// character: glibc's GBK converter as scripts/gen-cp936.sh recorded it. It is
// compiled in, not asked of the system's converter, so that the same bytes give
// the same pages on every system, including those without iconv.
constexpr char16_t kDecode[] = {
#include "platform/cp936_table.inc"
};
static_assert(std::size(kDecode) == (kLeadLast - kLeadFirst + 1) * kTrails);

// Bytes of a unit: 0 where the code page lacks it, the byte itself below
// 0x100, lead << 8 | trail for a pair. The inverse of kDecode, where the first
// pair that decodes to a unit encodes it. Built at first use, in well under a
// millisecond, rather than compiled in, where it would add 128 KiB to every
// program.
struct EncodeTable {
  std::array<uint16_t, 0x10000> encode{};

  EncodeTable() {
    for (unsigned lead = kLeadFirst; lead <= kLeadLast; ++lead) {
      for (unsigned trail = kTrailFirst; trail <= kTrailLast; ++trail) {
        const char16_t unit = kDecode[(lead - kLeadFirst) * kTrails + (trail - kTrailFirst)];
        if (unit != 0 && encode[unit] == 0) encode[unit] = static_cast<uint16_t>(lead << 8 | trail);
      }
    }
    for (unsigned b = 1; b < 0x80; ++b) encode[b] = static_cast<uint16_t>(b);
    encode[kEuro] = 0x80;  // the one single byte above 0x7F that code page 936 defines
  }
};

const std::array<uint16_t, 0x10000>& GetEncodeTable() {
  static const EncodeTable table;
  return table.encode;
}

}  // namespace

void AppendAnsiText(Text& out, std::string_view bytes) {
  AppendAnsiTextPiece(out, bytes, true);
}

size_t AppendAnsiTextPiece(Text& out, std::string_view bytes, bool last) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // A lead byte at the end of a piece that is not the last waits for its trail.
  // Whether the last byte is a lead depends on every byte before it, so the
  // walk below decides: it stops at n - 1 only when a pair would begin there.
  const bool holdLast = !last && n > 0;
  // In slices, so that the room taken beyond the units really written (a
  // Chinese character is two bytes but one unit) is one slice at the most.
  constexpr size_t kSlice = 1 << 16;
  size_t i = 0;
  while (i < n) {
    const size_t end = std::min(n, i + kSlice);
    const size_t base = out.size();
    out.resize(base + (end - i) + 1);  // a pair may reach one byte past the slice
    char16_t* o = out.data() + base;
    while (i < end) {
#ifdef __SSE2__
      // Runs of ASCII, sixteen bytes at a time.
      if (end - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v) == 0) {
          const __m128i zero = _mm_setzero_si128();
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
          o += 16;
          i += 16;
          continue;
        }
      }
#endif
      const unsigned b = p[i];
      if (b < 0x80) {
        *o++ = static_cast<char16_t>(b);
        ++i;
      } else if (b == 0x80) {
        *o++ = kEuro;
        ++i;
      } else if (b == 0xFF) {
        *o++ = u'?';
        ++i;
      } else if (i + 1 == n) {
        if (holdLast) {
          n = i;  // the pair is completed by the next piece
          break;
        }
        *o++ = u'?';
        ++i;
      } else {
        const unsigned trail = p[i + 1];
        const char16_t unit = (trail >= kTrailFirst && trail <= kTrailLast)
                                  ? kDecode[(b - kLeadFirst) * kTrails + (trail - kTrailFirst)]
                                  : char16_t{0};
        if (unit != 0) {
          *o++ = unit;
          i += 2;
        } else {
          // No character: the lead byte alone becomes "?", and the next byte is
          // read afresh, so an ASCII byte after a stray lead byte survives.
          *o++ = u'?';
          ++i;
        }
      }
    }
    out.resize(static_cast<size_t>(o - out.data()));
  }
  return n;
}

Text AnsiToText(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  AppendAnsiText(out, bytes);
  return out;
}

size_t AppendAnsi(std::string& out, TextView text) {
  const std::array<uint16_t, 0x10000>& encode = GetEncodeTable();
  size_t lost = 0;
  const size_t start = out.size();
  out.resize(start + text.size() * 2);
  char* o = out.data() + start;
  for (size_t i = 0; i < text.size(); ++i) {
#ifdef __SSE2__
    // Runs of ASCII, sixteen units at a time.
    if (text.size() - i >= 16) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
      const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(lo, hi), high), _mm_setzero_si128())) ==
          0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
        o += 16;
        i += 15;
        continue;
      }
    }
#endif
    const char16_t u = text[i];
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
      continue;
    }
    const uint16_t code = encode[u];
    if (code == 0) {
      // A surrogate pair is one character that the code page lacks: one "?".
      if (utf::PairAt(text.data(), i, text.size())) {
        ++i;
      }
      *o++ = '?';
      ++lost;
    } else if (code < 0x100) {
      *o++ = static_cast<char>(code);
    } else {
      *o++ = static_cast<char>(code >> 8);
      *o++ = static_cast<char>(code & 0xFF);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return lost;
}

char16_t AnsiPairUnit(unsigned lead, unsigned trail) {
  if (lead < kLeadFirst || lead > kLeadLast || trail < kTrailFirst || trail > kTrailLast) return 0;
  return kDecode[(lead - kLeadFirst) * kTrails + (trail - kTrailFirst)];
}

const uint16_t* AnsiBytesTable() { return GetEncodeTable().data(); }

char16_t AnsiByteUnit(unsigned char byte) {
  const Text unit = AnsiToText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  return unit.empty() ? u'?' : unit.front();
}

std::string TextToAnsi(TextView text) {
  std::string out;
  AppendAnsi(out, text);
  return out;
}

}  // namespace quill
