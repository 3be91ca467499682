#include "codec/text_page.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "codec/chinese.h"
#include "codec/encode.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/page_bytes.h"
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
// The two page encodings, a character at a time. A unit (for a GB2312 page)
// and a two-byte character of code page 936 (for either page) come to their
// bytes in one lookup, in an entry that holds them (the first in the low
// byte), their count in bits 24-25 and, in bit 26, whether the character was
// lost on the way.

using Entry = uint32_t;

// Writes the bytes of `entry` at `o`, and maybe a byte or two after them that
// the buffer has room for; gives the byte after them.
[[gnu::always_inline]] inline Byte* PutEntry(Entry entry, Byte* o) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(o, &entry, 4);
  } else {
    o[0] = static_cast<Byte>(entry);
    o[1] = static_cast<Byte>(entry >> 8);
    o[2] = static_cast<Byte>(entry >> 16);
  }
  return o + (entry >> 24 & 3);
}

Entry EntryOf(const Byte* bytes, size_t count, bool lost) {
  Entry entry = 0;
  for (size_t k = 0; k < count; ++k) entry |= static_cast<Entry>(bytes[k]) << (8 * k);
  return entry | static_cast<Entry>(count) << 24 | static_cast<Entry>(lost) << 26;
}

// The entry of every unit, made once.
template <class Encoding>
const Entry* UnitTable() {
  static const std::unique_ptr<Entry[]> table = [] {
    auto t = std::make_unique_for_overwrite<Entry[]>(0x10000);
    for (unsigned u = 0; u < 0x10000; ++u) t[u] = Encoding::Of(static_cast<char16_t>(u));
    return t;
  }();
  return table.get();
}

// The entry of every two bytes of code page 936 (lead << 8 | trail) that
// form a character, 0 for any others; made once, when a text in the code
// page first comes.
template <class Encoding>
const Entry* PairTable() {
  static const std::unique_ptr<Entry[]> table = [] {
    auto t = std::make_unique<Entry[]>(0x10000);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (const char16_t unit = AnsiPairUnit(lead, trail); unit != 0) t[lead << 8 | trail] = Encoding::Of(unit);
      }
    }
    return t;
  }();
  return table.get();
}

// The same for the Big5 pairs that stand for one character of the basic
// plane; the few others (beyond it, or two code points) are 0 here and
// taken one at a time.
template <class Encoding>
const Entry* Big5Table() {
  static const std::unique_ptr<Entry[]> table = [] {
    auto t = std::make_unique<Entry[]>(0x10000);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const uint32_t entry = Big5Pair(lead, trail);
        if (entry != 0 && entry < 0x10000 && !utf::IsSurrogate(entry)) {
          t[lead << 8 | trail] = Encoding::Of(static_cast<char16_t>(entry));
        }
      }
    }
    return t;
  }();
  return table.get();
}

// `Unit` takes any unit but a high surrogate that a low one follows: those
// come to `Pair` together.

// UTF-8: a lone surrogate is no character, and the replacement character
// stands in.
struct Utf8Out {
  static constexpr bool kUtf8 = true;
  static constexpr bool kMarksLeftOut = false;
  static Entry Of(char16_t u) {
    Byte bytes[4];
    const Byte* end = utf::PutUtf8(utf::IsSurrogate(u) ? char32_t{0xFFFD} : char32_t{u}, bytes);
    return EntryOf(bytes, static_cast<size_t>(end - bytes), false);
  }
  Byte* Unit(char16_t u, Byte* o, size_t& /*lost*/) const {
    if (u < 0x80) {
      *o = static_cast<Byte>(u);
      return o + 1;
    }
    return utf::PutUtf8(utf::IsSurrogate(u) ? char32_t{0xFFFD} : char32_t{u}, o);
  }
  Byte* Pair(char32_t value, Byte* o, size_t& /*lost*/) const { return utf::PutUtf8(value, o); }
};

// Code page 936: a character that it lacks becomes one "?", and is counted;
// a pair, beyond U+FFFF, is one such character.
struct AnsiOut {
  static constexpr bool kUtf8 = false;
  static constexpr bool kMarksLeftOut = false;
  static Entry Of(char16_t u) {
    const uint16_t code = u < 0x80 ? u : AnsiBytesTable()[u];
    const Byte question = '?';
    if (u >= 0x80 && code == 0) return EntryOf(&question, 1, true);
    const Byte bytes[2] = {static_cast<Byte>(code >> 8), static_cast<Byte>(code)};
    return code < 0x100 ? EntryOf(bytes + 1, 1, false) : EntryOf(bytes, 2, false);
  }
  const Entry* units = UnitTable<AnsiOut>();

  Byte* Unit(char16_t u, Byte* o, size_t& lost) const {
    const Entry entry = units[u];
    lost += entry >> 26;
    return PutEntry(entry, o);
  }
  Byte* Pair(char32_t /*value*/, Byte* o, size_t& lost) const {
    ++lost;
    *o = '?';
    return o + 1;
  }
};

// The text for a page style of its own (platform/page_bytes.h): the page's
// bytes, but what a page leaves out marked and, for the code page, what it
// lacks marked with its unit, so that the style still knows every unit.
constexpr bool IsLeftOut(char16_t u) {
  return u == 0xFFFE || u == 0xFFFF;
}

struct ComposedUtf8Out : Utf8Out {
  static constexpr bool kMarksLeftOut = true;
  static Entry Of(char16_t u) { return IsLeftOut(u) ? EntryOf(&kLeftOut, 1, false) : Utf8Out::Of(u); }
  Byte* Unit(char16_t u, Byte* o, size_t& lost) const {
    if (IsLeftOut(u)) {
      *o = kLeftOut;
      return o + 1;
    }
    return Utf8Out::Unit(u, o, lost);
  }
};

struct ComposedAnsiOut {
  static constexpr bool kUtf8 = false;
  static constexpr bool kMarksLeftOut = true;
  static Entry Of(char16_t u) {
    if (IsLeftOut(u)) return EntryOf(&kLeftOut, 1, false);
    const uint16_t code = u < 0x80 ? u : AnsiBytesTable()[u];
    if (u >= 0x80 && code == 0) {
      // A surrogate here is half of no pair: the replacement character, as on
      // a UTF-8 page.
      const char16_t shown = LostMarkUnit(utf::IsSurrogate(u) ? u'\uFFFD' : u);
      const Byte mark[3] = {kLost, static_cast<Byte>(shown >> 8), static_cast<Byte>(shown)};
      return EntryOf(mark, 3, false);
    }
    const Byte bytes[2] = {static_cast<Byte>(code >> 8), static_cast<Byte>(code)};
    return code < 0x100 ? EntryOf(bytes + 1, 1, false) : EntryOf(bytes, 2, false);
  }
  const Entry* units = UnitTable<ComposedAnsiOut>();

  Byte* Unit(char16_t u, Byte* o, size_t& /*lost*/) const { return PutEntry(units[u], o); }
  // Which character beyond U+FFFF it was matters to no style: one pair
  // stands for them all.
  Byte* Pair(char32_t /*value*/, Byte* o, size_t& /*lost*/) const {
    const Byte mark[6] = {kLost, 0xD8, 0x00, kLost, 0xDC, 0x00};
    std::memcpy(o, mark, 6);
    return o + 6;
  }
};

// ---------------------------------------------------------------------------
// The forms a text's bytes are read in, once its mark has been passed.
enum class Form {
  Gbk,          // the GB family: code page 936 and GB18030's four-byte sequences
  Big5,         // Big5 only: anything else sends the text back to the GB family
  Utf8,         // standard UTF-8 only: anything else sends the text back to the GB family
  Utf8Lenient,  // after a UTF-8 mark: the lead byte alone fixes a sequence's length
  Utf16Le,
  Utf16Be,
};

constexpr bool IsUtf16(Form form) { return form == Form::Utf16Le || form == Form::Utf16Be; }

template <Form F>
char16_t Unit16(const Byte* p) {
  return F == Form::Utf16Be ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[1] << 8 | p[0]);
}

// A few bytes of markup, copied with one fixed-size copy: the buffer always
// has room past what is used.
struct ShortBytes {
  static constexpr size_t kRoom = 32;
  Byte bytes[kRoom] = {};
  size_t size = 0;

  explicit ShortBytes(std::string_view from) : size(std::min(from.size(), kRoom)) {
    std::memcpy(bytes, from.data(), size);
  }
  Byte* CopyTo(Byte* o) const {
    std::memcpy(o, bytes, kRoom);
    return o + size;
  }
};

// The page's own bytes in its encoding: what surrounds the text and what
// stands in place of pairs of spaces and line ends.
struct Markup {
  std::string head;  // after the UTF-8 mark, for UTF-8
  std::string tail;
  ShortBytes pair{""};
  ShortBytes lineEnd{""};
  ShortBytes lineEndAfterCr{""};  // the same without its CR, which the text's CR stands for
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
  const std::string pair = Encoded(parts.pairOfSpaces, encoding), lineEnd = Encoded(parts.lineEnd, encoding);
  // Markup is a few ASCII characters; anything longer would be cut.
  if (pair.size() > ShortBytes::kRoom || lineEnd.size() > ShortBytes::kRoom) Raise(err::kInvalidCall);
  m.pair = ShortBytes(pair);
  m.lineEnd = ShortBytes(lineEnd);
  m.lineEndAfterCr = ShortBytes(std::string_view(lineEnd).substr(1));
  m.pairAdds = parts.pairOfSpaces.size() - 2;
  // A pair's second space or a line end, after a space that waited, or four
  // bytes of UTF-8.
  m.perUnit = std::max({pair.size(), lineEnd.size(), size_t{4}}) + 1;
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
      : path_(path), encoding_(encoding), block_(block), buffer_(Buffer(block + kRoom, 0)) {
    buffer_[-1] = 0;
  }
  // The bytes handed to `sink` block by block instead of going to a file: the
  // decoded text on its way to a page style of its own, which has a buffer
  // apart from the page's.
  PageOutput(BlockSink sink, size_t block)
      : encoding_(PageEncoding::Utf8),
        block_(block),
        buffer_(Buffer(block + kRoom, 1)),
        sink_(std::move(sink)) {
    buffer_[-1] = 0;
  }
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;
  ~PageOutput() { Discard(); }

  // Room for `bytes` more after `o`, the first byte not yet used; what stands
  // before `o` may have gone to the file, all but the last byte, which stays
  // just before where it gives to go on.
  Byte* Reserve(Byte* o, size_t bytes) {
    size_t used = static_cast<size_t>(o - buffer_);
    if (used >= block_ || used + bytes > block_ + kRoom) {
      Put(used);
      if (used > 0) buffer_[-1] = buffer_[used - 1];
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

  // The buffer, with a byte before it for the last one written.
  static Byte* Buffer(size_t size, size_t slot) {
    thread_local std::unique_ptr<Byte[]> buffer[2];
    thread_local size_t capacity[2] = {};
    if (capacity[slot] < size) {
      buffer[slot] = std::make_unique_for_overwrite<Byte[]>(size + 1);
      capacity[slot] = size;
    }
    return buffer[slot].get() + 1;
  }

  void Put(size_t used) {
    if (encoding_ == PageEncoding::NotChosen) return;
    if (sink_) {
      sink_(std::string_view(reinterpret_cast<const char*>(buffer_), used));
      return;
    }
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
  BlockSink sink_;
};

// ---------------------------------------------------------------------------
// The text's bytes, read in pieces through one buffer the thread keeps.
class PieceReader {
 public:
  // Room behind a piece for what the one before left (at most a character
  // cut by its end) and for copies in blocks of sixteen that read past it.
  static constexpr size_t kCarry = 32;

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

// NotUtf8 and NotBig5: bytes that the form read has no character for.
enum class Step { Done, Stopped, NotUtf8, NotBig5 };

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
  char16_t pending = 0;       // a space or a high surrogate, until what follows shows whether it is a pair's
  bool nonAscii = false;      // a character beyond ASCII was read
  bool lenient = false;       // the form was named: a byte it has no character for is "?"
};

// How much of a piece is composed between two looks at the room left.
constexpr size_t kStretch = size_t{1} << 14;

// True when the lenient reading may read a space from a sequence led by
// `lead`: it takes overlong forms, and only a lead byte with no bits of the
// value in it can begin one as small as a space.
constexpr bool MaySpellASpace(unsigned lead) {
  return lead == 0xC0 || lead == 0xE0 || lead == 0xF0 || lead == 0xF8 || lead == 0xFC;
}

// Copies the bytes from `i` on that stand for themselves and need nothing but
// a copy: ASCII, but for an LF and a space that begins a pair. Stops at the
// first that needs more; `blocks` is where the last block of sixteen bytes
// that has a unit after it may begin, so that a space at a block's end sees
// what follows it. Gives where it stopped.
template <Form F>
[[gnu::always_inline]] inline size_t CopyPlain(const Byte* in, size_t i, size_t blocks, size_t limit, size_t n,
                                               Byte*& o) {
  constexpr size_t kUnit = IsUtf16(F) ? 2 : 1;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  if constexpr (!IsUtf16(F)) {
    const __m128i lf = _mm_set1_epi8('\n'), space = _mm_set1_epi8(' ');
    for (; i < blocks; i += 16, o += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) |
                          static_cast<unsigned>(in[i + 16] == ' ') << 16;
      unsigned stop = high | lfs | (spaces & (spaces >> 1));
      if constexpr (F == Form::Utf8Lenient) {
        // A space before a lead byte that may spell a space too.
        if ((spaces & ((high | static_cast<unsigned>(in[i + 16] >= 0x80) << 16) >> 1)) != 0) {
          __m128i leads = zero;
          for (const int lead : {0xC0, 0xE0, 0xF0, 0xF8, 0xFC}) {
            leads = _mm_or_si128(leads, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(lead))));
          }
          const unsigned overlong = static_cast<unsigned>(_mm_movemask_epi8(leads)) |
                                    static_cast<unsigned>(MaySpellASpace(in[i + 16])) << 16;
          stop |= spaces & (overlong >> 1);
        }
      }
      stop &= 0xFFFFu;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      if (stop != 0) {
        const auto k = static_cast<size_t>(__builtin_ctz(stop));
        o += k;
        return i + k;
      }
    }
  } else {
    const __m128i lf = _mm_set1_epi16('\n'), space = _mm_set1_epi16(' ');
    const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i < blocks; i += 16, o += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if constexpr (F == Form::Utf16Be) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyond), zero)));
      const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf)));
      const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, space))) |
                          static_cast<unsigned>(Unit16<F>(in + i + 16) == ' ') << 16;
      const unsigned stop = (~ascii | lfs | (spaces & (spaces >> 2))) & 0xFFFFu;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      if (stop != 0) {
        const auto k = static_cast<size_t>(__builtin_ctz(stop)) / 2;
        o += k;
        return i + 2 * k;
      }
    }
  }
#else
  (void)blocks;
#endif
  for (; i < limit && i + kUnit <= n; i += kUnit) {
    const unsigned u = IsUtf16(F) ? Unit16<F>(in + i) : in[i];
    if (u >= 0x80 || u == '\n' || u == ' ') break;
    *o++ = static_cast<Byte>(u);
  }
  return i;
}

// Where the composition of a piece stands: kept in registers while the piece
// is composed, so it goes from step to step by value.
struct Flow {
  Byte* o;            // where the page's next byte goes
  size_t i;           // the piece's next byte
  size_t extra;       // bytes of the piece before `i` beyond their units (byte forms)
  uint64_t units;     // units of the text in the pieces before
  uint64_t added;     // units the replaced pairs added: the cursor counts in the replaced text
  size_t lost;        // characters code page 936 lacks
  char16_t pending;   // a space, until what follows shows whether it is a pair's first, or a
                      // high surrogate, until it shows whether it is a pair's; 0 for none
};

// What stays the same through a pass.
template <class Out>
struct Rules {
  const Markup& m;
  const Out& out;
  const LineHook& hook;
  int32_t* lineStart;
  int32_t* linePos;
};

// The index in the text of the unit that begins at `f.i`.
template <Form F>
[[gnu::always_inline]] inline uint64_t IndexOf(const Flow& f) {
  return f.units + (IsUtf16(F) ? f.i / 2 : f.i - f.extra);
}

// The line end at `f.i`, with no unit waiting, then the hook before the next
// line; false after a stop answer. The page's last byte always stands just
// before `f.o`, even after the buffer went to the file: it is a CR only when
// the text's last unit was a CR, as no markup and no encoded character
// beyond ASCII ends in that byte, and the line then ends as CR LF.
template <Form F, class Out>
[[gnu::always_inline]] inline bool EndLine(Flow& f, const Rules<Out>& r) {
  const uint64_t at = IndexOf<F>(f);
  const bool cr = f.o[-1] == '\r';
  *r.linePos = static_cast<int32_t>(at - (cr ? 1 : 0) + f.added + 1);
  f.o = (cr ? r.m.lineEndAfterCr : r.m.lineEnd).CopyTo(f.o);
  *r.lineStart = static_cast<int32_t>(at + 1 + f.added + 1);
  return r.hook();
}

// What waited is written as it stands: the space alone, the surrogate as no
// character.
template <class Out>
[[gnu::noinline]] Flow Settle(Flow f, const Rules<Out>& r) {
  if (f.pending == ' ') {
    *f.o++ = ' ';
  } else {
    f.o = r.out.Unit(f.pending, f.o, f.lost);
  }
  f.pending = 0;
  return f;
}

// One unit of the text, read at `f.i`, after whatever waited; `stopped` after
// a stop answer.
template <Form F, class Out>
[[gnu::noinline]] Flow Put(Flow f, const Rules<Out>& r, char16_t u, bool& stopped) {
  if (f.pending == ' ' && u == ' ') {
    f.o = r.m.pair.CopyTo(f.o);
    f.added += r.m.pairAdds;
    f.pending = 0;
    return f;
  }
  if (f.pending != 0 && f.pending != ' ' && utf::IsLowSurrogate(u)) {
    f.o = r.out.Pair(utf::CombinePair(f.pending, u), f.o, f.lost);
    f.pending = 0;
    return f;
  }
  if (f.pending != 0) f = Settle(f, r);
  if (u == ' ' || utf::IsHighSurrogate(u)) {
    f.pending = u;
  } else if (u == '\n') {
    stopped = !EndLine<F>(f, r);
  } else {
    f.o = r.out.Unit(u, f.o, f.lost);
  }
  return f;
}

// True when the three bytes at `p` are a standard UTF-8 sequence: neither
// a form too long (E0 then below A0) nor a surrogate (ED then A0 or above).
[[gnu::always_inline]] inline bool ThreeByteSequence(const Byte* p) {
  const uint32_t bytes = p[0] | p[1] << 8 | p[2] << 16;
  const uint32_t top = bytes & 0x200F;  // the low half of the lead byte, and 0x20 of the next
  return (bytes & 0xC0C0F0u) == 0x8080E0u && top != 0 && top != 0x200D;
}

// Composes the piece `in[0, n)` onto the page; `last` when it ends the text.
// `took` receives how much of it was taken: the rest, a character that runs
// past the piece, comes again at the start of the next one.
template <Form F, class Out>
Step ComposePiece(Pass& p, const Out& out, const Byte* in, size_t n, bool last, size_t& took) {
  constexpr size_t kUnit = IsUtf16(F) ? 2 : 1;
  const Markup& m = p.m;
  const Rules<Out> rules{m, out, p.calls.lineHook, p.lineStart, p.linePos};
  const Entry* const pairs = F == Form::Gbk ? PairTable<Out>() : F == Form::Big5 ? Big5Table<Out>() : nullptr;
  Flow f{p.o, 0, 0, p.units, p.added, p.lost, p.pending};
  Step result = Step::Done;
  bool stopped = false;
  bool nonAscii = false;
  const auto unitAt = [in](size_t at) -> unsigned { return IsUtf16(F) ? Unit16<F>(in + at) : in[at]; };

  // A UTF-16 text's odd last byte has no partner and is dropped; before the
  // last piece it waits for the next.
  if constexpr (IsUtf16(F)) n &= ~size_t{1};

  while (f.i < n && result == Step::Done) {
    const size_t limit = std::min(n, f.i + kStretch);
    const size_t blocks = n >= 16 + kUnit ? std::min(limit, n - 15 - kUnit) : 0;
    // Copies of whole blocks and of markup may write past what they keep.
    f.o = p.out.Reserve(f.o, (limit - f.i + 8) * m.perUnit + ShortBytes::kRoom);
    while (f.i < limit) {
      unsigned u = unitAt(f.i);
      if (f.pending == 0) {
        if (u < 0x80 && u != '\n' && u != ' ') {
          f.i = CopyPlain<F>(in, f.i, blocks, limit, n, f.o);
          if (f.i >= limit) break;
          u = unitAt(f.i);
        }
        // Where every line and most spaces stop the copy, first.
        if (u == '\n') {
          if (!EndLine<F>(f, rules)) {
            result = Step::Stopped;
            break;
          }
          f.i += kUnit;
          continue;
        }
        if (u == ' ' && f.i + 2 * kUnit <= n) {
          const unsigned next = unitAt(f.i + kUnit);
          if (next == ' ') {
            f.o = m.pair.CopyTo(f.o);
            f.added += m.pairAdds;
            f.i += 2 * kUnit;
            continue;
          }
          // In the lenient reading an overlong space may follow: the space
          // waits for it below.
          if (F != Form::Utf8Lenient || !MaySpellASpace(next)) {
            *f.o++ = ' ';
            f.i += kUnit;
            continue;
          }
        }
      }
      if (u < 0x80) {
        f = Put<F>(f, rules, static_cast<char16_t>(u), stopped);
        if (stopped) {
          result = Step::Stopped;
          break;
        }
        f.i += kUnit;
        continue;
      }

      if constexpr (F == Form::Gbk || F == Form::Big5) {
        // A run of two-byte characters, one lookup each.
        if (f.pending != 0) f = Settle(f, rules);
        const size_t from = f.i;
        const size_t end = std::min(limit, n - 1);
        while (f.i < end) {
          const Entry entry = pairs[in[f.i] << 8 | in[f.i + 1]];
          if (entry == 0) break;
          f.o = PutEntry(entry, f.o);
          if constexpr (!Out::kUtf8) f.lost += entry >> 26;
          f.i += 2;
        }
        if (f.i != from) {
          f.extra += (f.i - from) / 2;
          continue;
        }
        const unsigned b = in[f.i];
        if constexpr (F == Form::Big5) {
          // A pair that the table holds apart, or no Big5 at all. A lead
          // byte that ends a piece waits for its trail.
          if (f.i + 1 == n && !last) break;
          if (const uint32_t entry = f.i + 1 < n ? Big5Pair(b, in[f.i + 1]) : 0; entry != 0) {
            const char32_t first = entry & 0x1FFFFF;
            f.o = first < 0x10000 ? out.Unit(static_cast<char16_t>(first), f.o, f.lost) : out.Pair(first, f.o, f.lost);
            if (entry >> 21 != 0) f.o = out.Unit(static_cast<char16_t>(entry >> 21), f.o, f.lost);
            const size_t units = (first < 0x10000 ? 1 : 2) + (entry >> 21 != 0 ? 1 : 0);
            f.extra += 2 - units;
            f.i += 2;
            continue;
          }
          if (!p.lenient) {
            result = Step::NotBig5;
            break;
          }
          f = Put<F>(f, rules, u'?', stopped);
          ++f.i;
        } else {
          // A four-byte sequence, or a byte that begins no character here:
          // 0x80 is the euro sign, and any other becomes "?" while the byte
          // after it is read afresh. A lead byte that ends a piece waits for
          // its trail, and a sequence that runs past it for its rest.
          if (b != 0x80 && b != 0xFF && f.i + 1 == n && !last) break;
          if (f.i + 1 < n && Gb18030FourByteStart(b, in[f.i + 1])) {
            if (f.i + 4 > n && !last) break;
            if (const char32_t value = f.i + 4 <= n ? Gb18030FourByte(in + f.i) : 0; value != 0) {
              f.o = value < 0x10000 ? out.Unit(static_cast<char16_t>(value), f.o, f.lost) : out.Pair(value, f.o, f.lost);
              f.extra += value < 0x10000 ? 3 : 2;
              f.i += 4;
              continue;
            }
          }
          f = Put<F>(f, rules, b == 0x80 ? kEuro : u'?', stopped);
          ++f.i;
        }
      } else if constexpr (F == Form::Utf8 || F == Form::Utf8Lenient) {
        // A run of three-byte sequences (the Chinese characters), checked
        // first and then written together: a UTF-8 page takes their bytes as
        // they stand, which are the standard form of their characters.
        size_t end = f.i;
        while (end < limit && end + 3 <= n && ThreeByteSequence(in + end) &&
               !(Out::kMarksLeftOut && in[end] == 0xEF && in[end + 1] == 0xBF && in[end + 2] >= 0xBE)) {
          end += 3;
        }
        if (end != f.i) {
          if (f.pending != 0) f = Settle(f, rules);
          if constexpr (Out::kUtf8) {
            // In blocks of sixteen: both buffers have room past the run.
            for (size_t k = f.i; k < end; k += 16) std::memcpy(f.o + (k - f.i), in + k, 16);
            f.o += end - f.i;
          } else {
            for (size_t k = f.i; k < end; k += 3) {
              const auto unit = static_cast<char16_t>((in[k] & 0x0F) << 12 | (in[k + 1] & 0x3F) << 6 | (in[k + 2] & 0x3F));
              f.o = out.Unit(unit, f.o, f.lost);
            }
          }
          f.extra += (end - f.i) / 3 * 2;
          f.i = end;
          nonAscii = true;
          continue;
        }
        // Any other standard sequence, one at a time.
        char32_t value = 0;
        bool cut = false;
        size_t count = utf::DecodeStrict(in + f.i, n - f.i, value, &cut);
        if (count != 0) {
          if (f.pending != 0) f = Settle(f, rules);
          if constexpr (Out::kUtf8) {
            if (Out::kMarksLeftOut && (value == 0xFFFE || value == 0xFFFF)) {
              f.o = out.Unit(static_cast<char16_t>(value), f.o, f.lost);
            } else {
              std::memcpy(f.o, in + f.i, 4);
              f.o += count;
            }
          } else {
            f.o = value < 0x10000 ? out.Unit(static_cast<char16_t>(value), f.o, f.lost) : out.Pair(value, f.o, f.lost);
          }
          f.extra += count - (value < 0x10000 ? 1 : 2);
          f.i += count;
          nonAscii = true;
          continue;
        }
        if constexpr (F == Form::Utf8) {
          // Anything else is no UTF-8, unless the piece cut a sequence short;
          // where UTF-8 was named, each such byte is "?".
          if (cut && !last) break;
          if (p.lenient) {
            f = Put<F>(f, rules, u'?', stopped);
            ++f.i;
            continue;
          }
          result = Step::NotUtf8;
          break;
        } else {
          // The lenient reading: the lead byte alone fixes the length, the
          // bytes after it are taken as they come, overlong forms and
          // surrogate values are kept, and a sequence cut by the end of the
          // text is "?".
          const unsigned b = in[f.i];
          count = b >= 0xFC ? 6 : b >= 0xF8 ? 5 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
          if (count > n - f.i) {
            if (!last) break;
            f = Put<F>(f, rules, u'?', stopped);
            f.extra += n - f.i - 1;
            f.i = n;
            continue;
          }
          if (count == 1) {
            f = Put<F>(f, rules, AnsiByteUnit(static_cast<Byte>(b)), stopped);
            ++f.i;
            continue;
          }
          value = b & (0x7Fu >> count);
          for (size_t k = 1; k < count; ++k) value = value << 6 | (in[f.i + k] & 0x3Fu);
          // Above U+10FFFF there is no character at all.
          if (value > 0x10FFFF) Raise(err::kInvalidCall);
          if (value >= 0x10000) {
            if (f.pending != 0) f = Settle(f, rules);
            f.o = out.Pair(value, f.o, f.lost);
            f.extra += count - 2;
          } else {
            // Any unit, even one the page's rules act on (an overlong LF).
            f = Put<F>(f, rules, static_cast<char16_t>(value), stopped);
            if (stopped) {
              result = Step::Stopped;
              break;
            }
            f.extra += count - 1;
          }
          f.i += count;
        }
      } else {
        // UTF-16: a run of units of the basic plane, then a surrogate.
        if (f.pending != 0) f = Settle(f, rules);
        const size_t from = f.i;
        for (char16_t unit; f.i < limit && f.i + 2 <= n && (unit = Unit16<F>(in + f.i)) >= 0x80 &&
                            !utf::IsSurrogate(unit);
             f.i += 2) {
          f.o = out.Unit(unit, f.o, f.lost);
        }
        if (f.i != from) continue;
        const char16_t unit = Unit16<F>(in + f.i);
        if (utf::IsHighSurrogate(unit) && f.i + 4 > n && !last) break;
        if (utf::IsHighSurrogate(unit) && f.i + 4 <= n && utf::IsLowSurrogate(Unit16<F>(in + f.i + 2))) {
          f.o = out.Pair(utf::CombinePair(unit, Unit16<F>(in + f.i + 2)), f.o, f.lost);
          f.i += 4;
        } else {
          f.o = out.Unit(unit, f.o, f.lost);  // a lone surrogate
          f.i += 2;
        }
      }
    }
    if (f.i < limit && result == Step::Done) break;  // a character runs past the piece
  }

  took = f.i;
  p.o = f.o;
  p.units = IndexOf<F>(f);
  p.added = f.added;
  p.lost = f.lost;
  p.pending = f.pending;
  p.nonAscii |= nonAscii;
  return result;
}

// One pass over the text from its first byte, in `form`, the page going to
// `p.out` in the encoding of `out`.
template <class Out>
Step ComposeText(Form form, Pass& p, PieceReader& reader, size_t markLength) {
  const Out out;
  const auto piece = [&](std::span<const Byte> bytes, size_t& took) {
    switch (form) {
      case Form::Gbk: return ComposePiece<Form::Gbk>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Big5: return ComposePiece<Form::Big5>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf8: return ComposePiece<Form::Utf8>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf8Lenient:
        return ComposePiece<Form::Utf8Lenient>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf16Le:
        return ComposePiece<Form::Utf16Le>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
      case Form::Utf16Be:
        return ComposePiece<Form::Utf16Be>(p, out, bytes.data(), bytes.size(), reader.Last(), took);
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
  // What still waits is the text's last unit: a space, or a surrogate that
  // is no character.
  if (p.pending != 0) p.o = out.Unit(p.pending, p.o, p.lost);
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
    // Plain ASCII reads the same either way and counts as the GB family's.
    case Form::Utf8: return nonAscii ? TextForm::Utf8 : TextForm::Gb18030;
    case Form::Gbk: return TextForm::Gb18030;
    case Form::Big5: return TextForm::Big5;
  }
  return TextForm::None;
}

Form FormOf(Reading reading) {
  switch (reading) {
    case Reading::Gb: return Form::Gbk;
    case Reading::Big5: return Form::Big5;
    case Reading::Utf8: return Form::Utf8;
    case Reading::Utf16Le: return Form::Utf16Le;
    case Reading::Utf16Be: return Form::Utf16Be;
  }
  return Form::Gbk;
}

// The first bytes of the text, as far as detection looks: the first piece
// when it reaches that far (the common case, read once), else read apart
// into a buffer the thread keeps.
std::span<const Byte> DetectionWindow(int16_t fileNo, std::span<const Byte> first, size_t n) {
  const size_t size = std::min(n, kDetectWindow);
  if (first.size() >= size) return first.first(size);
  thread_local std::unique_ptr<Byte[]> buffer;
  if (!buffer) buffer = std::make_unique_for_overwrite<Byte[]>(kDetectWindow);
  FileTable::Instance().ReadAt(fileNo, 0, std::span<char>(reinterpret_cast<char*>(buffer.get()), size));
  return {buffer.get(), size};
}

// One pass over the text in `form`, its decoded text going to `take` in
// blocks of `Out`'s bytes (platform/page_bytes.h), each line end as it stood.
template <class Out>
Step DecodedPass(Form form, const TextPageCalls& calls, PieceReader& reader, size_t markLength, size_t piece,
                 bool lenient, const BlockSink& take, bool& nonAscii) {
  Markup m;
  m.pair = ShortBytes("  ");
  m.lineEnd = ShortBytes("\n");
  m.lineEndAfterCr = ShortBytes("\n");
  m.perUnit = 7;
  int32_t lineStart = 0, linePos = 0;
  PageOutput out(take, piece);
  Pass pass{m,
            calls,
            out,
            calls.lineStart ? calls.lineStart : &lineStart,
            calls.linePos ? calls.linePos : &linePos,
            out.Start()};
  pass.lenient = lenient;
  const Step step = ComposeText<Out>(form, pass, reader, markLength);
  if (step == Step::Done) out.Commit(pass.o);
  nonAscii = pass.nonAscii;
  return step;
}

// The first pass straight over the text's bytes, for the forms in which a
// CR or an LF byte is always a line end of its own and nothing else ever is:
// the GB family, and UTF-8 that must be standard throughout (where it is
// not, the second pass finds out and the page starts again). A line goes to
// the composer, decoded on its own, only when the first unit it shows past
// what the composer's first look passes over (spaces, tabs, ideographic
// spaces, controls, U+FFFE and U+FFFF) may matter to it, or is not plain to
// see from here; every other line is passed over at the speed of a search.
class LineScan {
 public:
  LineScan(Form form, TextComposer& composer) : form_(form), composer_(composer) {}

  Step Run(const TextPageCalls& calls, PieceReader& reader) {
    if (!calls.lineHook()) return Step::Stopped;
    reader.Rewind();
    std::span<const Byte> bytes = reader.Next(0);
    for (;;) {
      const Byte* in = bytes.data();
      const size_t n = bytes.size();
      const bool last = reader.Last();
      size_t i = 0, keep = 0;
      size_t from = 0;  // a wanted line's first byte not yet decoded
      while (i < n) {
        if (state_ == State::Passed) {
          i = NextLineEnd(in, i, n);
          if (i == n) break;
          state_ = State::Look;
        }
        if (state_ == State::Wanted) {
          const size_t end = NextLineEnd(in, i, n);
          size_t took = 0;
          const Step step = Decode(in + from, end - from, end < n || last, took);
          if (step != Step::Done) return step;
          if (end == n) {
            keep = n - from - took;
            break;
          }
          composer_.Scan(std::string_view(reinterpret_cast<const char*>(in + end), 1));
          state_ = State::Look;
          i = end;
        }
        const Byte b = in[i];
        if (b == '\n' || b == '\r') {
          if (b == '\n' && !calls.lineHook()) return Step::Stopped;
          ++i;
          continue;
        }
        // The line's start: its first unit that the composer's look does not
        // pass over decides.
        size_t k = i;
        bool wanted = true;
        for (; k < n; ++k) {
          const Byte c = in[k];
          if (c == '\n' || c == '\r') {
            wanted = false;  // nothing on the line to look at
            break;
          }
          if (c <= ' ') continue;
          if (const size_t skip = PassedOver(in + k, n - k); skip > 0) {
            k += skip - 1;
            continue;
          }
          wanted = Wanted(in + k, n - k);
          break;
        }
        if (k == n) wanted = true;  // the piece ends first: the line is decoded, to be sure
        if (wanted) {
          state_ = State::Wanted;
          from = i;
        } else {
          state_ = State::Passed;
          i = k;
        }
      }
      if (last) return Step::Done;
      bytes = reader.Next(keep);
    }
  }

 private:
  enum class State { Look, Wanted, Passed };

  // The bytes at `p` of a unit that the look passes over: how many; 0 for
  // any other.
  size_t PassedOver(const Byte* p, size_t n) const {
    if (form_ == Form::Gbk) return n >= 2 && p[0] == 0xA1 && p[1] == 0xA1 ? 2 : 0;
    if (n < 3) return 0;
    if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return 3;
    return p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE ? 3 : 0;
  }

  // Whether the line whose first unit that counts is at `p` goes to the
  // composer.
  bool Wanted(const Byte* p, size_t n) const {
    if (p[0] < 0x80) return composer_.Scans(p[0]);
    if (n < 2) return true;
    if (form_ == Form::Gbk) {
      const char16_t unit = AnsiPairUnit(p[0], p[1]);
      return unit == 0 || composer_.Scans(unit);
    }
    if (n < 3 || p[0] < 0xE0 || p[0] >= 0xF0) return true;
    return composer_.Scans(static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
  }

  // Decodes `n` bytes of a wanted line for the composer; unless `last`, a
  // character cut by their end is left (`took` tells how far it went).
  Step Decode(const Byte* p, size_t n, bool last, size_t& took) {
    units_.clear();
    if (form_ == Form::Gbk) {
      took = AppendGbPiece(units_, std::span<const Byte>(p, n), last);
    } else {
      took = 0;
      while (took < n) {
        char32_t value = 0;
        bool cut = false;
        const size_t length = utf::DecodeStrict(p + took, n - took, value, &cut);
        if (length == 0) {
          if (cut && !last) break;
          return Step::NotUtf8;
        }
        utf::PutUnits(value, [this](char16_t u) { units_.push_back(u); });
        took += length;
      }
    }
    bytes_.clear();
    AppendPageBytes(bytes_, units_);
    composer_.Scan(bytes_);
    return Step::Done;
  }

  Form form_;
  TextComposer& composer_;
  State state_ = State::Look;
  Text units_;
  std::string bytes_;
};

// Copies `bytes` into the page after `o`; gives where they end.
Byte* PutBytes(PageOutput& out, Byte* o, std::string_view bytes) {
  constexpr size_t kChunk = size_t{1} << 16;
  for (size_t k = 0; k < bytes.size(); k += kChunk) {
    const size_t n = std::min(kChunk, bytes.size() - k);
    o = out.Reserve(o, n);
    std::memcpy(o, bytes.data() + k, n);
    o += n;
  }
  return o;
}

// The page of a style of its own: a first pass for the composer to look at
// the text, then a second that composes, each in the same form, and the
// second again for as long as the encoding shown changed meanwhile.
TextPageResult WriteComposedPage(TextView page, const TextPageCalls& calls, PieceReader* reader, Form form,
                                 size_t markLength, FormChoice choice, size_t piece, OpenSource& text) {
  TextComposer& composer = *calls.composer;
  TextPageResult result;
  const bool lenient = choice == FormChoice::Named;
  bool nonAscii = false;
  bool again = true;
  while (again) {
    again = false;
    composer.BeginScan();
    if (reader != nullptr) {
      const Step step = form == Form::Gbk || (form == Form::Utf8 && !lenient)
                            ? LineScan(form, composer).Run(calls, *reader)
                            : DecodedPass<ComposedUtf8Out>(
                                  form, calls, *reader, markLength, piece, lenient,
                                  [&composer](std::string_view bytes) { composer.Scan(bytes); }, nonAscii);
      if (step == Step::Stopped) return Ended(TextPageResult::Stopped);
      if (step != Step::Done) {
        form = Form::Gbk;
        again = true;
        continue;
      }
    }
    composer.EndScan();
    // Only Big5 matters to the style; whether a UTF-8 text held more than
    // ASCII, the second pass tells.
    const TextForm shown = reader != nullptr ? Reported(form, true) : TextForm::None;
    PageEncoding encoding = calls.encodingNow();
    for (;;) {
      PageOutput out(page, encoding, piece);
      Byte* o = out.Reserve(out.Start(), 3);
      if (encoding != PageEncoding::Gb2312) {
        std::memcpy(o, "\xEF\xBB\xBF", 3);
        o += 3;
      }
      o = PutBytes(out, o, composer.Begin(shown, encoding));
      if (reader != nullptr) {
        const BlockSink take = [&](std::string_view bytes) { o = PutBytes(out, o, composer.Compose(bytes)); };
        const Step step = encoding == PageEncoding::Gb2312
                              ? DecodedPass<ComposedAnsiOut>(form, calls, *reader, markLength, piece, lenient,
                                                             take, nonAscii)
                              : DecodedPass<ComposedUtf8Out>(form, calls, *reader, markLength, piece, lenient,
                                                             take, nonAscii);
        if (step == Step::Stopped) return Ended(TextPageResult::Stopped);
        if (step != Step::Done) {
          form = Form::Gbk;
          again = true;
          break;
        }
      }
      o = PutBytes(out, o, composer.Finish());
      if (const PageEncoding now = calls.encodingNow(); now != encoding) {
        encoding = now;
        continue;
      }
      text.Close();
      result.form = reader != nullptr ? Reported(form, nonAscii) : TextForm::None;
      result.choice = reader != nullptr ? choice : FormChoice::None;
      result.lost = encoding == PageEncoding::Gb2312 ? composer.Lost() : 0;
      result.bytes = out.Commit(o);
      result.pageNo = out.Number();
      return result;
    }
  }
  return result;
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
  if (length <= 0 && calls.composer != nullptr) {
    text.Close();
    return WriteComposedPage(page, calls, nullptr, Form::Gbk, 0, FormChoice::None, piece, text);
  }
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
  FormChoice choice = FormChoice::Mark;
  if (StartsWith(first, "\xEF\xBB\xBF"sv)) {
    form = Form::Utf8Lenient;
    markLength = 3;
  } else if (StartsWith(first, "\xFE\xFF"sv) || StartsWith(first, "\xFF\xFE"sv)) {
    form = first[0] == 0xFE ? Form::Utf16Be : Form::Utf16Le;
    markLength = 2;
  } else if (calls.named) {
    form = FormOf(*calls.named);
    choice = FormChoice::Named;
  } else {
    const auto n = static_cast<size_t>(length);
    form = FormOf(DetectReading(DetectionWindow(sourceNo, first, n), n <= kDetectWindow));
    choice = FormChoice::Detection;
  }

  if (calls.composer != nullptr) {
    return WriteComposedPage(page, calls, &reader, form, markLength, choice, piece, text);
  }
  PageEncoding encoding = calls.encodingNow();
  for (;;) {
    const Markup m = MarkupFor(parts, encoding);
    PageOutput out(page, encoding, piece);
    Pass pass{m, calls, out, calls.lineStart ? calls.lineStart : &lineStart,
              calls.linePos ? calls.linePos : &linePos, out.Start()};
    pass.lenient = choice == FormChoice::Named;
    const Step step = encoding == PageEncoding::Gb2312 ? ComposeText<AnsiOut>(form, pass, reader, markLength)
                                                       : ComposeText<Utf8Out>(form, pass, reader, markLength);
    if (step == Step::Stopped) return Ended(TextPageResult::Stopped);
    if (step == Step::NotUtf8 || step == Step::NotBig5) {
      // A text without a mark is UTF-8 or Big5 only when all of it is: from
      // its first byte again in the GB family, whatever was written so far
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
    result.choice = choice;
    result.lost = encoding == PageEncoding::Gb2312 ? pass.lost : 0;
    result.bytes = out.Commit(pass.o);
    result.pageNo = out.Number();
    return result;
  }
}

}  // namespace quill
