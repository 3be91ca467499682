#include "codec/text_page.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "codec/encode.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/utf.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {
namespace {

using Byte = unsigned char;

constexpr char16_t kEuro = u'\u20AC';

// ---------------------------------------------------------------------------
// The two page encodings, a character at a time. `Unit` takes any unit but a
// high surrogate that a low one follows: those come to `Pair` together.

struct Utf8Out {
  static constexpr bool kUtf8 = true;
  // A lone surrogate is no character: the replacement character stands in.
  static Byte* Unit(char16_t u, Byte* o, size_t& /*lost*/) {
    if (u < 0x80) {
      *o = static_cast<Byte>(u);
      return o + 1;
    }
    return utf::PutUtf8(utf::IsSurrogate(u) ? char32_t{0xFFFD} : char32_t{u}, o);
  }
  static Byte* Pair(char32_t value, Byte* o, size_t& /*lost*/) { return utf::PutUtf8(value, o); }
};

struct AnsiOut {
  static constexpr bool kUtf8 = false;
  // A character that code page 936 lacks becomes one "?", and is counted.
  static Byte* Unit(char16_t u, Byte* o, size_t& lost) {
    if (u < 0x80) {
      *o = static_cast<Byte>(u);
      return o + 1;
    }
    const uint16_t code = Table()[u];
    if (code == 0) {
      ++lost;
      *o = '?';
      return o + 1;
    }
    if (code < 0x100) {
      *o = static_cast<Byte>(code);
      return o + 1;
    }
    o[0] = static_cast<Byte>(code >> 8);
    o[1] = static_cast<Byte>(code & 0xFF);
    return o + 2;
  }
  // No character beyond U+FFFF is in the code page: one "?" for the pair.
  static Byte* Pair(char32_t /*value*/, Byte* o, size_t& lost) {
    ++lost;
    *o = '?';
    return o + 1;
  }
  static const uint16_t* Table() {
    static const uint16_t* const table = AnsiBytesTable();
    return table;
  }
};

// Every two-byte character of code page 936 straight to its bytes in a page
// encoding, in one lookup: the bytes in the low three bytes of an entry (as
// they stand in memory on this machine), their count in bits 24-25 and, in
// bit 26, whether the character was lost on the way. 0 for a pair that is no
// character.
constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrails = 0xFE - 0x40 + 1;

template <class Out>
const uint32_t* PairTable() {
  static const std::unique_ptr<uint32_t[]> table = [] {
    auto t = std::make_unique<uint32_t[]>((kLeadLast - kLeadFirst + 1) * kTrails);
    for (unsigned lead = kLeadFirst; lead <= kLeadLast; ++lead) {
      for (unsigned k = 0; k < kTrails; ++k) {
        const char16_t unit = AnsiPairUnit(lead, kTrailFirst + k);
        if (unit == 0) continue;
        Byte bytes[4] = {};
        size_t lost = 0;
        const auto count = static_cast<uint32_t>(Out::Unit(unit, bytes, lost) - bytes);
        uint32_t entry = 0;
        std::memcpy(&entry, bytes, 3);
        t[(lead - kLeadFirst) * kTrails + k] = entry | count << 24 | static_cast<uint32_t>(lost) << 26;
      }
    }
    return t;
  }();
  return table.get();
}

// ---------------------------------------------------------------------------
// The forms a text's bytes are read in, once its mark has been passed.
enum class Form {
  Gbk,          // code page 936
  Utf8,         // standard UTF-8 only: anything else sends the text back to code page 936
  Utf8Lenient,  // after a UTF-8 mark: the lead byte alone fixes a sequence's length
  Utf16Le,
  Utf16Be,
};

constexpr bool IsUtf16(Form form) { return form == Form::Utf16Le || form == Form::Utf16Be; }

template <Form F>
char16_t Unit16(const Byte* p) {
  return F == Form::Utf16Be ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[1] << 8 | p[0]);
}

// The page's own bytes in its encoding: what surrounds the text and what
// stands in place of pairs of spaces and line ends.
struct Markup {
  std::string head;  // after the UTF-8 mark, for UTF-8
  std::string tail;
  std::string pair;
  std::string lineEnd;
  std::string lineEndAfterCr;  // the same without its CR, which the text's CR stands for
  size_t headLost = 0;         // characters of the head that the code page lacks
  uint64_t pairAdds = 0;       // units a pair of spaces grows by
  size_t perUnit = 0;          // the most bytes one unit of the text can come to
};

std::string Encoded(TextView text, PageEncoding encoding, size_t* lost = nullptr) {
  if (encoding == PageEncoding::Gb2312) return EncodeAnsiPage(text, lost);
  return std::string(EncodeUtf8Page(text).View().substr(3));
}

Markup MarkupFor(const TextPageParts& parts, PageEncoding encoding) {
  Markup m;
  m.head = Encoded(parts.head, encoding, &m.headLost);
  if (encoding != PageEncoding::Gb2312) m.head.insert(0, "\xEF\xBB\xBF");
  m.tail = Encoded(parts.tail, encoding);
  m.pair = Encoded(parts.pairOfSpaces, encoding);
  m.lineEnd = Encoded(parts.lineEnd, encoding);
  m.lineEndAfterCr = m.lineEnd.substr(1);
  m.pairAdds = parts.pairOfSpaces.size() - 2;
  // A pair's second space or a line end, after a space that waited, or four
  // bytes of UTF-8.
  m.perUnit = std::max({m.pair.size(), m.lineEnd.size(), size_t{4}}) + 1;
  return m;
}

// ---------------------------------------------------------------------------
// Where the page's bytes go: a kept buffer that goes to the page's file once
// it holds a block's worth, and the rest when the page is complete. The file
// is opened with the first block, so a page that fits one block (nearly
// every page) is opened, written in one write and closed at its end, and a
// stop or a restart before then has nothing to remove.
class PageOutput {
 public:
  PageOutput(TextView path, PageEncoding encoding, size_t block)
      : path_(path), encoding_(encoding), block_(block), buffer_(Buffer(block + kRoom)) {}
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;
  ~PageOutput() { Discard(); }

  // Room for `bytes` more after `o`, the first byte not yet used; what stands
  // before `o` may have gone to the file. Gives where to go on.
  Byte* Reserve(Byte* o, size_t bytes) {
    size_t used = static_cast<size_t>(o - buffer_);
    if (used >= block_ || used + bytes > block_ + kRoom) {
      Put(used);
      used = 0;
    }
    if (bytes > block_ + kRoom) Raise(err::kOutOfMemory);  // never asked for
    return buffer_ + used;
  }
  Byte* Start() { return buffer_; }

  // Everything written is dropped, from the file too, which is closed.
  void Discard() {
    if (number_ != 0) FileTable::Instance().Discard(number_);
    number_ = 0;
    written_ = 0;
  }

  // Writes what is left before `o`, closes the page's file and so puts the
  // page in its path's place; gives its size. No page with NotChosen.
  std::optional<int64_t> Commit(Byte* o) {
    if (encoding_ == PageEncoding::NotChosen) return std::nullopt;
    Put(static_cast<size_t>(o - buffer_));
    const int16_t number = number_;
    number_ = 0;
    FileTable::Instance().Close(number);
    return written_;
  }
  // The number the page's file was opened under, 0 before it was.
  int16_t Number() const { return opened_; }

 private:
  // Room past a block for what one stretch of composition can add.
  static constexpr size_t kRoom = size_t{1} << 18;

  static Byte* Buffer(size_t size) {
    thread_local std::unique_ptr<Byte[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < size) {
      buffer = std::make_unique_for_overwrite<Byte[]>(size);
      capacity = size;
    }
    return buffer.get();
  }

  void Put(size_t used) {
    if (encoding_ == PageEncoding::NotChosen) return;
    FileTable& files = FileTable::Instance();
    if (number_ == 0) {
      const int16_t number = files.FreeFile();
      files.Open(number, path_, encoding_ == PageEncoding::Gb2312 ? OpenMode::kTextOutput : OpenMode::kBinaryWrite);
      number_ = opened_ = number;
    }
    files.Write(number_, std::string_view(reinterpret_cast<const char*>(buffer_), used));
    written_ += static_cast<int64_t>(used);
  }

  TextView path_;
  PageEncoding encoding_;
  size_t block_;
  Byte* buffer_;
  int16_t number_ = 0;  // while the file is open
  int16_t opened_ = 0;
  int64_t written_ = 0;
};

// ---------------------------------------------------------------------------
// The text's bytes, read in pieces through one buffer the thread keeps.
class PieceReader {
 public:
  // Room behind a piece for what the one before left: at most a character
  // cut by its end.
  static constexpr size_t kCarry = 16;

  PieceReader(int16_t fileNo, size_t n, size_t piece) : fileNo_(fileNo), n_(n), piece_(piece) {
    thread_local std::unique_ptr<Byte[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < piece + kCarry) {
      buffer = std::make_unique_for_overwrite<Byte[]>(piece + kCarry);
      capacity = piece + kCarry;
    }
    buf_ = buffer.get();
  }

  // The next piece behind the last `keep` bytes of the one before.
  std::span<const Byte> Next(size_t keep) {
    if (offset_ == 0 && firstHeld_) {
      offset_ = size_;  // the first piece is still in the buffer
      return {buf_, size_};
    }
    std::memmove(buf_, buf_ + size_ - keep, keep);
    const size_t count = std::min(piece_, n_ - offset_);
    FileTable::Instance().ReadAt(fileNo_, static_cast<int64_t>(offset_),
                                 std::span<char>(reinterpret_cast<char*>(buf_ + keep), count));
    firstHeld_ = offset_ == 0 && keep == 0;
    offset_ += count;
    size_ = keep + count;
    return {buf_, size_};
  }
  // True when the piece that Next gave last ends the file.
  bool Last() const { return offset_ == n_; }
  // The next Next(0) gives the first piece again.
  void Rewind() { offset_ = 0; }

 private:
  int16_t fileNo_;
  size_t n_;
  size_t piece_;
  Byte* buf_ = nullptr;
  size_t offset_ = 0;
  size_t size_ = 0;
  bool firstHeld_ = false;
};

// ---------------------------------------------------------------------------
// The composition of a text's body, one piece after another.

enum class Step { Done, Stopped, NotUtf8 };

// What one pass over a text carries from piece to piece.
struct Pass {
  const Markup& m;
  const TextPageCalls& calls;
  PageOutput& out;
  int32_t* lineStart;
  int32_t* linePos;
  Byte* o;                    // where the page's next byte goes
  uint64_t units = 0;         // units of the text in the pieces before
  uint64_t added = 0;         // units the replaced pairs added: the cursor counts in the replaced text
  size_t lost = 0;            // characters code page 936 lacks
  char16_t pendingHigh = 0;   // a high surrogate, until what follows shows whether it is a pair's
  bool pendingSpace = false;  // a space, until what follows shows whether it is a pair's first
  bool prevCr = false;        // the page's last byte is a CR that stood last in the text
  bool nonAscii = false;      // a character beyond ASCII was read
};

// How much of a piece is composed between two looks at the room left.
constexpr size_t kStretch = size_t{1} << 14;

// Copies the bytes from `i` on that stand for themselves and need nothing but
// a copy: ASCII, but for an LF and a space that begins a pair. Stops at a
// space it cannot see past. Gives where it stopped.
template <Form F>
size_t CopyPlain(const Byte* in, size_t i, size_t limit, size_t n, Byte*& o, bool& prevCr) {
  constexpr size_t kUnit = IsUtf16(F) ? 2 : 1;
  const size_t from = i;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  if constexpr (!IsUtf16(F)) {
    const __m128i lf = _mm_set1_epi8('\n'), space = _mm_set1_epi8(' ');
    while (i < limit && i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
      const unsigned stop = high | lfs | (spaces & ((spaces >> 1) | 0x8000u));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      if (stop != 0) {
        const auto k = static_cast<size_t>(__builtin_ctz(stop));
        i += k;
        o += k;
        break;
      }
      i += 16;
      o += 16;
    }
  } else {
    const __m128i lf = _mm_set1_epi16('\n'), space = _mm_set1_epi16(' ');
    const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (i < limit && i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if constexpr (F == Form::Utf16Be) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyond), zero)));
      const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf)));
      const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, space)));
      const unsigned stop = (~ascii & 0xFFFFu) | lfs | (spaces & ((spaces >> 2) | 0xC000u));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      if (stop != 0) {
        const auto k = static_cast<size_t>(__builtin_ctz(stop)) / 2;
        i += 2 * k;
        o += k;
        break;
      }
      i += 16;
      o += 8;
    }
  }
#endif
  for (; i < limit && i + kUnit <= n; i += kUnit) {
    const unsigned u = IsUtf16(F) ? Unit16<F>(in + i) : in[i];
    if (u >= 0x80 || u == '\n' || u == ' ') break;
    *o++ = static_cast<Byte>(u);
  }
  if (i != from) prevCr = o[-1] == '\r';
  return i;
}

// Composes the piece `in[0, n)` onto the page; `last` when it ends the text.
// `took` receives how much of it was taken: the rest, a character that runs
// past the piece, comes again at the start of the next one.
template <Form F, class Out>
Step ComposePiece(Pass& p, const Byte* in, size_t n, bool last, size_t& took) {
  constexpr size_t kUnit = IsUtf16(F) ? 2 : 1;
  const Markup& m = p.m;
  const uint32_t* const pairs = F == Form::Gbk ? PairTable<Out>() : nullptr;
  Byte* o = p.o;
  size_t i = 0;
  size_t extra = 0;  // bytes of this piece so far beyond its units (byte forms)
  bool prevCr = p.prevCr, pendingSpace = p.pendingSpace;
  char16_t pendingHigh = p.pendingHigh;
  uint64_t added = p.added;
  size_t lost = p.lost;
  Step result = Step::Done;

  // The index in the text of the unit that begins at `i`.
  const auto index = [&] { return p.units + (IsUtf16(F) ? i / 2 : i - extra); };
  const auto emit = [&](const std::string& bytes) {
    std::memcpy(o, bytes.data(), bytes.size());
    o += bytes.size();
  };
  // What waited is written as it stands: the space alone, the surrogate as
  // no character.
  const auto settle = [&] {
    if (pendingSpace) {
      *o++ = ' ';
      pendingSpace = false;
      prevCr = false;
    } else if (pendingHigh != 0) {
      o = Out::Unit(pendingHigh, o, lost);
      pendingHigh = 0;
      prevCr = false;
    }
  };
  // The line end at `i`, then the hook before the next line.
  const auto lineEnd = [&] {
    settle();
    const uint64_t at = index();
    *p.linePos = static_cast<int32_t>(at - (prevCr ? 1 : 0) + added + 1);
    emit(prevCr ? m.lineEndAfterCr : m.lineEnd);
    prevCr = false;
    *p.lineStart = static_cast<int32_t>(at + 1 + added + 1);
    return p.calls.lineHook();
  };
  // One unit of the text, read at `i`; false after a stop answer.
  const auto put = [&](char16_t u) {
    if (pendingHigh != 0) {
      if (utf::IsLowSurrogate(u)) {
        o = Out::Pair(utf::CombinePair(pendingHigh, u), o, lost);
        pendingHigh = 0;
        prevCr = false;
        return true;
      }
      settle();
    }
    if (pendingSpace) {
      pendingSpace = false;
      if (u == ' ') {
        emit(m.pair);
        added += m.pairAdds;
        prevCr = false;
        return true;
      }
      *o++ = ' ';
      prevCr = false;
    }
    if (u == ' ') {
      pendingSpace = true;
      return true;
    }
    if (u == '\n') return lineEnd();
    if (utf::IsHighSurrogate(u)) {
      pendingHigh = u;
      return true;
    }
    o = Out::Unit(u, o, lost);
    prevCr = u == '\r';
    return true;
  };

  // A UTF-16 text's odd last byte has no partner and is dropped; before the
  // last piece it waits for the next.
  if constexpr (IsUtf16(F)) n &= ~size_t{1};

  while (i < n && result == Step::Done) {
    const size_t limit = std::min(n, i + kStretch);
    o = p.out.Reserve(o, (limit - i + 8) * m.perUnit);
    while (i < limit) {
      if (!pendingSpace && pendingHigh == 0) {
        i = CopyPlain<F>(in, i, limit, n, o, prevCr);
        if (i >= limit) break;
      }
      const unsigned lead = IsUtf16(F) ? Unit16<F>(in + i) : in[i];
      if (lead < 0x80) {
        if (!put(static_cast<char16_t>(lead))) {
          result = Step::Stopped;
          break;
        }
        i += kUnit;
        continue;
      }

      if constexpr (F == Form::Gbk) {
        // A run of two-byte characters, one lookup each.
        settle();
        const size_t from = i;
        while (i < limit && i + 1 < n) {
          const unsigned trail = in[i + 1] - kTrailFirst;
          const unsigned row = in[i] - kLeadFirst;
          if (row > kLeadLast - kLeadFirst || trail >= kTrails) break;
          const uint32_t entry = pairs[row * kTrails + trail];
          if (entry == 0) break;
          std::memcpy(o, &entry, 4);
          o += entry >> 24 & 3;
          lost += entry >> 26;
          i += 2;
          ++extra;
        }
        if (i != from) {
          prevCr = false;
          continue;
        }
        // A byte that begins no character here: 0x80 is the euro sign, and
        // any other becomes "?" while the byte after it is read afresh. A
        // lead byte that ends a piece waits for its trail.
        const unsigned b = in[i];
        if (b != 0x80 && b != 0xFF && i + 1 == n && !last) break;
        put(b == 0x80 ? kEuro : u'?');
        ++i;
      } else if constexpr (F == Form::Utf8 || F == Form::Utf8Lenient) {
        // A run of standard UTF-8 sequences: a UTF-8 page takes their bytes
        // as they stand, which are the standard form of their characters.
        char32_t value = 0;
        bool cut = false;
        size_t count = utf::DecodeStrict(in + i, n - i, value, &cut);
        if (count != 0) {
          settle();
          do {
            if constexpr (Out::kUtf8) {
              std::memcpy(o, in + i, 4);
              o += count;
            } else {
              o = value < 0x10000 ? Out::Unit(static_cast<char16_t>(value), o, lost) : Out::Pair(value, o, lost);
            }
            extra += count - (value < 0x10000 ? 1 : 2);
            i += count;
            if (i >= limit || in[i] < 0x80) break;
            count = utf::DecodeStrict(in + i, n - i, value, &cut);
          } while (count != 0);
          prevCr = false;
          p.nonAscii = true;
          continue;
        }
        if constexpr (F == Form::Utf8) {
          // Anything else is no UTF-8, unless the piece cut a sequence short.
          if (cut && !last) break;
          result = Step::NotUtf8;
          break;
        } else {
          // The lenient reading: the lead byte alone fixes the length, the
          // bytes after it are taken as they come, overlong forms and
          // surrogate values are kept, and a sequence cut by the end of the
          // text is "?".
          const unsigned b = in[i];
          count = b >= 0xFC ? 6 : b >= 0xF8 ? 5 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
          if (count > n - i) {
            if (!last) break;
            put(u'?');
            extra += n - i - 1;
            i = n;
            continue;
          }
          if (count == 1) {
            put(AnsiByteUnit(static_cast<Byte>(b)));
            ++i;
            continue;
          }
          value = b & (0x7Fu >> count);
          for (size_t k = 1; k < count; ++k) value = value << 6 | (in[i + k] & 0x3Fu);
          // Above U+10FFFF there is no character at all.
          if (value > 0x10FFFF) Raise(err::kInvalidCall);
          if (value >= 0x10000) {
            settle();
            o = Out::Pair(value, o, lost);
            prevCr = false;
            extra += count - 2;
          } else {
            // Any unit, even one the page's rules act on (an overlong LF).
            if (!put(static_cast<char16_t>(value))) {
              result = Step::Stopped;
              break;
            }
            extra += count - 1;
          }
          i += count;
        }
      } else {
        // UTF-16: a run of units of the basic plane, then a surrogate.
        settle();
        const size_t from = i;
        for (char16_t u; i < limit && i + 2 <= n && (u = Unit16<F>(in + i)) >= 0x80 && !utf::IsSurrogate(u);
             i += 2) {
          o = Out::Unit(u, o, lost);
        }
        if (i != from) {
          prevCr = false;
          continue;
        }
        const char16_t u = Unit16<F>(in + i);
        if (utf::IsHighSurrogate(u) && i + 4 > n && !last) break;
        if (utf::IsHighSurrogate(u) && i + 4 <= n && utf::IsLowSurrogate(Unit16<F>(in + i + 2))) {
          o = Out::Pair(utf::CombinePair(u, Unit16<F>(in + i + 2)), o, lost);
          i += 4;
        } else {
          o = Out::Unit(u, o, lost);  // a lone surrogate
          i += 2;
        }
        prevCr = false;
      }
    }
    if (i < limit && result == Step::Done) break;  // a character runs past the piece
  }

  took = i;
  p.o = o;
  p.units = index();
  p.added = added;
  p.lost = lost;
  p.prevCr = prevCr;
  p.pendingSpace = pendingSpace;
  p.pendingHigh = pendingHigh;
  return result;
}

// One pass over the text from its first byte, in `form`, the page going to `out`.
template <class Out>
Step ComposeText(Form form, Pass& p, PieceReader& reader, size_t markLength) {
  const auto piece = [&](std::span<const Byte> bytes, size_t& took) {
    switch (form) {
      case Form::Gbk: return ComposePiece<Form::Gbk, Out>(p, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf8: return ComposePiece<Form::Utf8, Out>(p, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf8Lenient:
        return ComposePiece<Form::Utf8Lenient, Out>(p, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf16Le:
        return ComposePiece<Form::Utf16Le, Out>(p, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf16Be:
        return ComposePiece<Form::Utf16Be, Out>(p, bytes.data(), bytes.size(), reader.Last(), took);
    }
    return Step::NotUtf8;
  };

  p.o = p.out.Reserve(p.out.Start(), p.m.head.size());
  std::memcpy(p.o, p.m.head.data(), p.m.head.size());
  p.o += p.m.head.size();
  p.lost = p.m.headLost;
  *p.lineStart = 1;
  *p.linePos = 0;
  if (!p.calls.lineHook()) return Step::Stopped;

  reader.Rewind();
  std::span<const Byte> bytes = reader.Next(0).subspan(markLength);
  for (;;) {
    size_t took = 0;
    if (const Step step = piece(bytes, took); step != Step::Done) return step;
    if (reader.Last()) break;
    bytes = reader.Next(bytes.size() - took);
  }

  p.o = p.out.Reserve(p.o, p.m.tail.size() + 4);
  // What still waits is the text's last unit.
  if (p.pendingSpace) {
    *p.o++ = ' ';
  } else if (p.pendingHigh != 0) {
    p.o = Out::Unit(p.pendingHigh, p.o, p.lost);
  }
  *p.linePos = 0;
  std::memcpy(p.o, p.m.tail.data(), p.m.tail.size());
  p.o += p.m.tail.size();
  return Step::Done;
}

// Closes the text's number on every way out; a failure there after the page
// is complete is raised like any other.
class OpenSource {
 public:
  explicit OpenSource(int16_t number) : number_(number) {}
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;
  ~OpenSource() {
    try {
      Close();
    } catch (const RunError&) {
    }
  }
  void Close() {
    const int16_t number = number_;
    number_ = 0;
    if (number != 0) FileTable::Instance().Close(number);
  }

 private:
  int16_t number_;
};

bool StartsWith(std::span<const Byte> bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && std::memcmp(bytes.data(), mark.data(), mark.size()) == 0;
}

TextPageResult Ended(TextPageResult::Kind kind) {
  TextPageResult result;
  result.kind = kind;
  return result;
}

TextForm Reported(Form form, bool nonAscii) {
  switch (form) {
    case Form::Utf8Lenient: return TextForm::Utf8Mark;
    case Form::Utf16Le: return TextForm::Utf16Le;
    case Form::Utf16Be: return TextForm::Utf16Be;
    // Plain ASCII reads the same either way and counts as the code page's.
    case Form::Utf8: return nonAscii ? TextForm::Utf8 : TextForm::CodePage936;
    case Form::Gbk: return TextForm::CodePage936;
  }
  return TextForm::None;
}

}  // namespace

TextPageResult WriteTextPage(TextView source, int16_t sourceNo, TextView page, const TextPageParts& parts,
                             const TextPageCalls& calls, size_t piece) {
  using namespace std::string_view_literals;
  int32_t lineStart = 0, linePos = 0;
  FileTable& files = FileTable::Instance();
  files.Open(sourceNo, source, OpenMode::kBinaryRead);
  OpenSource text(sourceNo);
  const int64_t length = files.Length(sourceNo);
  // The byte count is a 32-bit number; a larger text cannot be held.
  if (length > INT32_MAX) Raise(err::kOutOfMemory);

  TextPageResult result;
  if (length <= 0) {
    // The page of an empty text, which has no line to call the hook for.
    text.Close();
    const PageEncoding encoding = calls.encodingNow();
    const Markup m = MarkupFor(parts, encoding);
    PageOutput out(page, encoding, piece);
    Byte* o = out.Reserve(out.Start(), m.head.size() + m.tail.size());
    std::memcpy(o, m.head.data(), m.head.size());
    std::memcpy(o + m.head.size(), m.tail.data(), m.tail.size());
    result.lost = encoding == PageEncoding::Gb2312 ? m.headLost : 0;
    result.bytes = out.Commit(o + m.head.size() + m.tail.size());
    result.pageNo = out.Number();
    return result;
  }

  // The first piece holds the longest mark.
  PieceReader reader(sourceNo, static_cast<size_t>(length), std::max(piece, size_t{4}));
  const std::span<const Byte> first = reader.Next(0);
  if (StartsWith(first, "\xFF\xFE\0\0"sv) || StartsWith(first, "\0\0\xFE\xFF"sv)) return Ended(TextPageResult::Refused);
  Form form = Form::Utf8;
  size_t markLength = 0;
  if (StartsWith(first, "\xEF\xBB\xBF"sv)) {
    form = Form::Utf8Lenient;
    markLength = 3;
  } else if (StartsWith(first, "\xFE\xFF"sv) || StartsWith(first, "\xFF\xFE"sv)) {
    form = first[0] == 0xFE ? Form::Utf16Be : Form::Utf16Le;
    markLength = 2;
  }

  PageEncoding encoding = calls.encodingNow();
  for (;;) {
    const Markup m = MarkupFor(parts, encoding);
    PageOutput out(page, encoding, piece);
    Pass pass{m, calls, out, calls.lineStart ? calls.lineStart : &lineStart,
              calls.linePos ? calls.linePos : &linePos, out.Start()};
    const Step step = encoding == PageEncoding::Gb2312 ? ComposeText<AnsiOut>(form, pass, reader, markLength)
                                                       : ComposeText<Utf8Out>(form, pass, reader, markLength);
    if (step == Step::Stopped) return Ended(TextPageResult::Stopped);
    if (step == Step::NotUtf8) {
      // A text without a mark is UTF-8 only when all of it is: from its
      // first byte again through the code page, whatever was written so far
      // dropped.
      form = Form::Gbk;
      continue;
    }
    // The page is in the encoding the options show now, however often they
    // changed while it was composed.
    if (const PageEncoding now = calls.encodingNow(); now != encoding) {
      encoding = now;
      continue;
    }
    text.Close();
    result.form = Reported(form, pass.nonAscii);
    result.lost = encoding == PageEncoding::Gb2312 ? pass.lost : 0;
    result.bytes = out.Commit(pass.o);
    result.pageNo = out.Number();
    return result;
  }
}

}  // namespace quill
