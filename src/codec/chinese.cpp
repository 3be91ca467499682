#include "codec/chinese.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <memory>

#include "platform/codepage.h"
#include "platform/utf.h"

namespace quill {
namespace {

using Byte = unsigned char;

struct Run {
  uint32_t pointer;
  char16_t first;
};

// GB18030's four-byte sequences of the basic plane: glibc's GB18030
// converter as scripts/gen-cp936.sh recorded it.
constexpr Run kGbRuns[] = {
#include "codec/gb18030_ranges.inc"
};

constexpr unsigned kBig5Trails = 157;

// Big5 with the Hong Kong additions, pair by pair: glibc's BIG5-HKSCS
// converter as scripts/gen-cp936.sh recorded it.
constexpr uint32_t kBig5[] = {
#include "codec/big5_table.inc"
};
static_assert(std::size(kBig5) == 126 * kBig5Trails);

constexpr uint32_t kBmpPointers = 39420;
constexpr uint32_t kSupplementaryPointer = 189000;
constexpr char16_t kEuro = u'\u20AC';

// The first pair of a Big5 pair that stands for two code points.
constexpr char32_t First(uint32_t entry) {
  return entry & 0x1FFFFF;
}

}  // namespace

char32_t Gb18030FourByte(const unsigned char* p) {
  if (!Gb18030FourByteStart(p[0], p[1]) || p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39) return 0;
  const uint32_t pointer =
      ((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 1260 + (p[2] - 0x81u) * 10 + (p[3] - 0x30u);
  if (pointer >= kSupplementaryPointer) {
    const uint32_t cp = 0x10000 + (pointer - kSupplementaryPointer);
    return cp <= 0x10FFFF ? cp : 0;
  }
  if (pointer >= kBmpPointers) return 0;
  const Run* run = std::upper_bound(std::begin(kGbRuns), std::end(kGbRuns), pointer,
                                    [](uint32_t at, const Run& r) { return at < r.pointer; }) -
                   1;
  const char32_t cp = run->first == 0 ? 0 : run->first + (pointer - run->pointer);
  return utf::IsSurrogate(cp) ? 0 : cp;
}

uint32_t Big5Pair(unsigned lead, unsigned trail) {
  if (lead < 0x81 || lead > 0xFE) return 0;
  unsigned column;
  if (trail >= 0x40 && trail <= 0x7E) {
    column = trail - 0x40;
  } else if (trail >= 0xA1 && trail <= 0xFE) {
    column = trail - 0xA1 + 0x3F;
  } else {
    return 0;
  }
  return kBig5[(lead - 0x81) * kBig5Trails + column];
}

namespace {

void PutPoint(Text& out, char32_t cp) {
  utf::PutUnits(cp, [&out](char16_t u) { out.push_back(u); });
}

// Walks `bytes`: ASCII straight into `out`, any other byte through `step`,
// which puts what begins at its index and gives where the next character
// begins, or that same index to stop there (a sequence the piece cut, or no
// character at all). Gives where the walk stopped.
template <class Step>
size_t WalkPiece(Text& out, std::span<const Byte> bytes, Step step) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const size_t next = step(i);
    if (next == i) break;
    i = next;
  }
  return i;
}

}  // namespace

size_t AppendGbPiece(Text& out, std::span<const unsigned char> bytes, bool last) {
  const Byte* p = bytes.data();
  const size_t n = bytes.size();
  return WalkPiece(out, bytes, [&](size_t i) -> size_t {
    const unsigned b = p[i];
    if (b != 0x80 && b != 0xFF && i + 1 < n) {
      if (const char16_t unit = AnsiPairUnit(b, p[i + 1]); unit != 0) {
        out.push_back(unit);
        return i + 2;
      }
      if (Gb18030FourByteStart(b, p[i + 1])) {
        if (i + 4 > n && !last) return i;
        if (const char32_t cp = i + 4 <= n ? Gb18030FourByte(p + i) : 0; cp != 0) {
          PutPoint(out, cp);
          return i + 4;
        }
      }
    } else if (b != 0x80 && b != 0xFF && !last) {
      return i;  // a lead byte waits for its trail
    }
    // No character: 0x80 is the euro sign, any other lead byte alone is "?",
    // and the next byte is read afresh.
    out.push_back(b == 0x80 ? kEuro : u'?');
    return i + 1;
  });
}

bool AppendBig5Piece(Text& out, std::span<const unsigned char> bytes, bool last, size_t& took, bool lenient) {
  const Byte* p = bytes.data();
  const size_t n = bytes.size();
  bool broken = false;
  took = WalkPiece(out, bytes, [&](size_t i) -> size_t {
    if (i + 1 == n && !last) return i;  // a lead byte waits for its trail
    const uint32_t entry = i + 1 < n ? Big5Pair(p[i], p[i + 1]) : 0;
    if (entry == 0) {
      broken = !lenient;
      if (broken) return i;
      out.push_back(u'?');
      return i + 1;
    }
    PutPoint(out, First(entry));
    if (entry >> 21 != 0) out.push_back(static_cast<char16_t>(entry >> 21));
    return i + 2;
  });
  return !broken;
}

// ---------------------------------------------------------------------------
// Detection.

namespace {

// What a decoded character says of the text it came from.
enum Class : uint8_t {
  kOther = 0,     // anything Chinese prose hardly holds
  kPlain = 1,     // ASCII letters, digits, punctuation, line ends
  kCjk = 2,       // an ideograph among the rarer ones
  kFrequent = 3,  // one of the few thousand most frequent characters of either script, or
                  // the punctuation of Chinese text
};

// The class of every unit of the basic plane, made once. The frequent
// characters are those of GB2312's first level (rows 16 to 55, ordered by
// frequency when the standard was made: the 3755 most used simplified
// characters) and of Big5's block of frequently used characters (A440 to
// C67E, 5401 characters), both taken from the compiled-in tables.
const std::array<uint8_t, 0x10000>& Classes() {
  static const std::unique_ptr<std::array<uint8_t, 0x10000>> table = [] {
    auto t = std::make_unique<std::array<uint8_t, 0x10000>>();
    auto& c = *t;
    for (unsigned u = 0x20; u < 0x7F; ++u) c[u] = kPlain;
    for (const unsigned u : {0x09u, 0x0Au, 0x0Du}) c[u] = kPlain;
    for (unsigned u = 0x3400; u < 0x4DC0; ++u) c[u] = kCjk;
    for (unsigned u = 0x4E00; u < 0xA000; ++u) c[u] = kCjk;
    for (unsigned u = 0x3000; u < 0x3020; ++u) c[u] = kFrequent;
    for (unsigned u = 0xFF01; u < 0xFF5F; ++u) c[u] = kFrequent;
    for (const unsigned u : {0x00B7u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x30FBu})
      c[u] = kFrequent;
    for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) {
      for (unsigned trail = 0xA1; trail <= (lead == 0xD7 ? 0xF9u : 0xFEu); ++trail) {
        if (const char16_t u = AnsiPairUnit(lead, trail); u != 0) c[u] = kFrequent;
      }
    }
    for (unsigned lead = 0xA4; lead <= 0xC6; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (lead == 0xC6 && trail > 0x7E) break;
        if (const uint32_t entry = Big5Pair(lead, trail); entry != 0 && entry < 0x10000) c[entry] = kFrequent;
      }
    }
    return t;
  }();
  return *table;
}

// Enough characters beyond ASCII to decide: past them the rest of the window
// is not looked at.
constexpr size_t kEnough = 512;

// How one reading of the window fares.
struct Tally {
  size_t chars = 0;     // characters beyond ASCII
  size_t frequent = 0;  // of them, frequent ones
  size_t other = 0;     // characters or bytes Chinese text hardly holds
  bool broken = false;  // bytes this reading has no character for
};

template <class Unit>
Tally Utf16Tally(std::span<const Byte> w, Unit unit) {
  const auto& classes = Classes();
  Tally t;
  size_t plain = 0;
  for (size_t i = 0; i + 2 <= w.size() && t.chars < kEnough; i += 2) {
    const char16_t u = unit(w.data() + i);
    if (utf::IsHighSurrogate(u) && i + 4 <= w.size() && utf::IsLowSurrogate(unit(w.data() + i + 2))) {
      // Beyond the basic plane: the rare ideographs of the planes above it.
      const char32_t cp = utf::CombinePair(u, unit(w.data() + i + 2));
      ++t.chars;
      if (cp < 0x20000 || cp >= 0x32000) ++t.other;
      i += 2;
      continue;
    }
    switch (classes[u]) {
      case kPlain:
        ++plain;
        break;
      case kFrequent:
        ++t.chars, ++t.frequent;
        break;
      case kCjk:
        ++t.chars;
        break;
      default:
        ++t.other;
        break;
    }
    // A binary file soon shows units no text holds.
    if (t.other * 32 > plain + t.chars + 32) break;
  }
  t.broken = t.other * 64 > plain + t.chars;
  return t;
}

// UTF-16 without a mark only on strong evidence: hardly a unit that Chinese
// text does not hold, and its ideographs nearly all frequent ones, as random
// units (a picture, say) are not.
bool LooksUtf16(const Tally& t, size_t units) {
  if (t.broken || units < 4) return false;
  if (t.chars == 0) return false;
  return t.frequent * 4 >= t.chars * 3 && (t.chars >= 4 || t.chars * 2 >= units);
}

// A character of one reading, counted by its class.
void Count(Tally& t, char32_t cp) {
  const uint8_t c = cp < 0x10000 ? Classes()[cp] : uint8_t{kCjk};
  ++t.chars;
  t.frequent += c == kFrequent;
  t.other += c == kOther;
}

// Walks the window a character at a time until it has seen enough: ASCII
// bytes here (the controls Chinese text hardly holds counted as other), any
// other through `step`, which tallies what begins at its index and gives
// where the next character begins, or the window's end to stop.
template <class Step>
Tally Walk(std::span<const Byte> w, Step step) {
  const auto& classes = Classes();
  Tally t;
  for (size_t i = 0; i < w.size() && t.chars < kEnough;) {
    const unsigned b = w[i];
    if (b >= 0x80) {
      i = step(i, t);
    } else {
      t.other += b < 0x20 && classes[b] != kPlain;
      ++i;
    }
  }
  return t;
}

// The GB family: a byte that begins no character counts as other and breaks
// the reading, and the next is read afresh.
Tally GbTally(std::span<const Byte> w, bool whole) {
  const Byte* p = w.data();
  const size_t n = w.size();
  return Walk(w, [&](size_t i, Tally& t) -> size_t {
    if (i + 1 == n && !whole) return n;
    if (i + 1 < n) {
      if (const char16_t unit = AnsiPairUnit(p[i], p[i + 1]); unit != 0) {
        Count(t, unit);
        return i + 2;
      }
      if (i + 4 <= n) {
        if (const char32_t cp = Gb18030FourByte(p + i); cp != 0) {
          Count(t, cp);
          return i + 4;
        }
      }
      if (i + 4 > n && !whole && Gb18030FourByteStart(p[i], p[i + 1])) return n;
    }
    ++t.chars;
    ++t.other;
    t.broken = true;
    return i + 1;
  });
}

// Big5: the first byte that begins no character ends it.
Tally Big5Tally(std::span<const Byte> w, bool whole) {
  const Byte* p = w.data();
  const size_t n = w.size();
  return Walk(w, [&](size_t i, Tally& t) -> size_t {
    const uint32_t entry = i + 1 < n ? Big5Pair(p[i], p[i + 1]) : 0;
    if (entry == 0) {
      t.broken |= i + 1 < n || whole;
      return n;
    }
    Count(t, First(entry));
    return i + 2;
  });
}

// Valid UTF-8 as far as the window goes (a sequence cut by its end counts
// unless it is the whole text); `high` tells whether a byte from 0x80 came.
bool ValidUtf8(std::span<const Byte> w, bool whole, bool& high) {
  const Byte* p = w.data();
  const size_t n = w.size();
  size_t seen = 0;
  high = false;
  for (size_t i = 0; i < n && seen < kEnough;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    high = true;
    char32_t cp = 0;
    bool cut = false;
    const size_t count = utf::DecodeStrict(p + i, n - i, cp, &cut);
    if (count == 0) return cut && !whole;
    i += count;
    ++seen;
  }
  return true;
}

}  // namespace

Reading DetectReading(std::span<const unsigned char> window, bool whole) {
  const std::span<const Byte> w = window.first(std::min(window.size(), kDetectWindow));
  const size_t units = w.size() / 2;
  const Tally le = Utf16Tally(w, [](const Byte* p) { return static_cast<char16_t>(p[0] | p[1] << 8); });
  const Tally be = Utf16Tally(w, [](const Byte* p) { return static_cast<char16_t>(p[0] << 8 | p[1]); });
  const bool leLikely = LooksUtf16(le, units), beLikely = LooksUtf16(be, units);
  if (leLikely || beLikely) {
    // A GB text may pass for UTF-16 in one order by chance: where the GB
    // reading gives as likely a Chinese text, it wins.
    const Tally gb = GbTally(w, whole);
    const bool gbReads = !gb.broken && gb.chars > 0 && gb.frequent * 10 >= gb.chars * 9;
    if (!gbReads) {
      if (leLikely && beLikely) return le.frequent >= be.frequent ? Reading::Utf16Le : Reading::Utf16Be;
      return leLikely ? Reading::Utf16Le : Reading::Utf16Be;
    }
  }

  bool high = false;
  if (ValidUtf8(w, whole, high) || !high) return Reading::Utf8;

  const Tally big5 = Big5Tally(w, whole);
  // Big5 needs a few characters, nearly all of them frequent ones.
  if (big5.broken || big5.chars < 4 || big5.frequent * 4 < big5.chars * 3) return Reading::Gb;
  const Tally gb = GbTally(w, whole);
  // Big5 only when it reads clearly better: a tie, or weak evidence, stays
  // with the GB family.
  const auto score = [](const Tally& t) {
    return static_cast<long>(t.frequent) - 2 * static_cast<long>(t.other);
  };
  const long margin = std::max<long>(2, static_cast<long>(big5.chars) / 8);
  return score(big5) >= score(gb) + margin ? Reading::Big5 : Reading::Gb;
}

}  // namespace quill
