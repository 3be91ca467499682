#include "codec/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/run_error.h"
#include "platform/utf.h"

namespace quill {
namespace {

// Gathers decoded units into a text whose room was reserved once for the
// worst case. The units pass through a small buffer, so the text never
// reallocates and its memory is taken up only as far as the text reaches.
// The last units reach the text with Flush.
class UnitSink {
 public:
  explicit UnitSink(Text& out) : out_(out) {}
  UnitSink(const UnitSink&) = delete;
  UnitSink& operator=(const UnitSink&) = delete;

  // Makes room for at least two units and returns how much there is.
  size_t Room() {
    if (kSize - used_ < 2) Flush();
    return kSize - used_;
  }
  char16_t* Next() { return buf_.data() + used_; }
  void Advance(size_t units) { used_ += units; }
  void Put(char16_t unit) { buf_[used_++] = unit; }
  void Flush() {
    out_.append(buf_.data(), used_);
    used_ = 0;
  }

 private:
  static constexpr size_t kSize = 4096;
  Text& out_;
  std::array<char16_t, kSize> buf_;
  size_t used_ = 0;
};

// Copies the ASCII bytes from `b` on, as many as there is room for; returns
// the index of the first byte not copied.
size_t CopyAscii(const unsigned char* u, size_t b, size_t n, UnitSink& sink) {
  const size_t end = std::min(n, b + sink.Room());
  char16_t* o = sink.Next();
  size_t k = b;
  for (;;) {
    uint64_t w;
    if (k + 8 > end) break;
    std::memcpy(&w, u + k, sizeof w);
    if ((w & 0x8080808080808080ull) != 0) break;
    for (size_t j = 0; j < 8; ++j) o[k - b + j] = u[k + j];
    k += 8;
  }
  while (k < end && u[k] < 0x80) {
    o[k - b] = u[k];
    ++k;
  }
  sink.Advance(k - b);
  return k;
}

void PutScalar(char32_t value, UnitSink& sink) {
  utf::PutUnits(value, [&sink](char16_t unit) { sink.Put(unit); });
}

// What the code page makes of one byte from 0x80 to 0xBF met where a lead
// byte should stand.
char16_t LoneByte(unsigned byte) {
  static const std::array<char16_t, 0x40> table = [] {
    std::array<char16_t, 0x40> t{};
    for (unsigned b = 0x80; b < 0xC0; ++b) t[b - 0x80] = AnsiByteUnit(static_cast<unsigned char>(b));
    return t;
  }();
  return table[byte - 0x80];
}

// Walks the bytes from `b` on: ASCII runs are copied straight, and every other
// sequence goes to `sequence`, which puts its units and answers how many bytes
// it took, or 0 to stop. Gives the index where the walk ended.
template <class Sequence>
size_t WalkUtf8(const unsigned char* u, size_t n, size_t b, UnitSink& sink, Sequence sequence) {
  while (b < n) {
    sink.Room();
    if (u[b] < 0x80) {
      b = CopyAscii(u, b, n, sink);
      continue;
    }
    const size_t took = sequence(b);
    if (took == 0) break;
    b += took;
  }
  return b;
}

// The lenient reading of a marked UTF-8 text. The lead byte alone fixes the
// length of a sequence; the bytes after it are taken as they come; overlong
// forms and surrogate values are kept; a sequence cut by the end gives "?".
// Unless `last`, the bytes end a piece of the file, not the file: a sequence
// that runs past them is left for the next piece. Gives where it stopped.
size_t DecodeLenientUtf8(const unsigned char* u, size_t n, size_t b, UnitSink& sink, bool last = true) {
  return WalkUtf8(u, n, b, sink, [&](size_t at) -> size_t {
    const unsigned lead = u[at];
    const size_t count = lead >= 0xFC   ? 6
                         : lead >= 0xF8 ? 5
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    if (count > n - at) {
      if (!last) return 0;
      sink.Put(u'?');
      return n - at;
    }
    if (count == 1) {
      sink.Put(LoneByte(lead));
      return 1;
    }
    uint32_t value = lead & (0x7Fu >> count);
    for (size_t k = 1; k < count; ++k) value = value << 6 | (u[at + k] & 0x3Fu);
    // Above U+10FFFF there is no character at all.
    if (value > 0x10FFFF) Raise(err::kInvalidCall);
    PutScalar(value, sink);
    return count;
  });
}

// Standard UTF-8 only: false at the first byte that breaks it (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF,
// a sequence cut short). Unless `last`, a sequence that runs past the bytes is
// left for the next piece; `*stop` receives where the walk stopped.
bool DecodeStrictUtf8(const unsigned char* u, size_t n, UnitSink& sink, bool last = true,
                      size_t* stop = nullptr) {
  bool broken = false;
  const size_t end = WalkUtf8(u, n, 0, sink, [&](size_t at) -> size_t {
    char32_t value = 0;
    bool cut = false;
    const size_t count = utf::DecodeStrict(u + at, n - at, value, &cut);
    if (count == 0) {
      broken = !cut || last;  // cut short by the end of the file, or by the end of a piece
      return 0;
    }
    PutScalar(value, sink);
    return count;
  });
  if (stop) *stop = end;
  return !broken && (end == n || !last);
}

bool StartsWith(std::span<const char> bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && std::memcmp(bytes.data(), mark.data(), mark.size()) == 0;
}

bool HasHighByte(std::span<const char> bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// UTF-16 after its two-byte mark: the pairs move two places down inside the
// array (swapped when big-endian), and what stands there then is read as
// little-endian units; an odd last byte has no partner and is dropped.
Text DecodeUtf16InPlace(std::span<char> bytes, bool bigEndian) {
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (bigEndian) {
    for (size_t j = 2; j + 2 <= n; j += 2) {
      const unsigned char high = p[j];
      p[j - 2] = p[j + 1];
      p[j - 1] = high;
    }
  } else {
    std::memmove(p, p + 2, n - 2);
  }
  Text text((n - 2) / 2, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(text.data(), p, text.size() * 2);
  } else {
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  }
  return text;
}

TextReadResult Decoded(Text text, TextForm form) {
  return {TextReadResult::Decoded, std::move(text), form};
}

// Closes `fileNo` on the way out of a failure; the failure itself is what counts.
void CloseQuietly(int16_t fileNo) {
  try {
    FileTable::Instance().Close(fileNo);
  } catch (const RunError&) {
  }
}

// A text file's bytes, read in pieces through one buffer that the thread
// keeps: the bytes of a large text never stand in memory whole beside its
// characters, and a run of many texts takes no fresh memory for them.
class PieceReader {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;

  PieceReader(int16_t fileNo, size_t n) : fileNo_(fileNo), n_(n) {}

  // Reads the next piece behind the last `keep` bytes of the one before and
  // gives both: the decoders leave there a character that the piece cut.
  std::span<char> Next(size_t keep) {
    char* buf = Buffer();
    std::memmove(buf, buf + size_ - keep, keep);
    const size_t count = std::min(kPiece, n_ - offset_);
    FileTable::Instance().ReadAt(fileNo_, static_cast<int64_t>(offset_), std::span<char>(buf + keep, count));
    offset_ += count;
    size_ = keep + count;
    return {buf, size_};
  }
  // True when the piece that Next gave last ends the file.
  bool Last() const { return offset_ == n_; }
  void Rewind() { offset_ = size_ = 0; }

 private:
  static char* Buffer() {
    // Room for a piece and a cut character carried before it.
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece + 8);
    return buffer.get();
  }

  int16_t fileNo_;
  size_t n_;
  size_t offset_ = 0;
  size_t size_ = 0;
};

// Room for the text of `n` bytes, and for the page that will be composed in
// the same storage: room that is never written takes no memory, so it is
// generous, but a text too big for it still gets room for its characters.
void ReserveText(Text& text, size_t n) {
  try {
    text.reserve(2 * n + 4096);
  } catch (const std::bad_alloc&) {
    text.reserve(n);
  }
  AdviseHugePages(text.data(), text.capacity() * sizeof(char16_t));
}

const unsigned char* Unsigned(std::span<const char> bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// UTF-16 units from `bytes[from]` on, two bytes each; an odd byte at the end
// is left. Gives where it stopped.
size_t AppendUtf16(Text& text, std::span<const char> bytes, size_t from, bool bigEndian) {
  const unsigned char* p = Unsigned(bytes);
  const size_t units = (bytes.size() - from) / 2;
  const size_t base = text.size();
  text.resize(base + units);
  char16_t* o = text.data() + base;
  if (!bigEndian && std::endian::native == std::endian::little) {
    std::memcpy(o, p + from, units * 2);
  } else {
    for (size_t i = 0; i < units; ++i) {
      const unsigned char first = p[from + 2 * i], second = p[from + 2 * i + 1];
      o[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
  }
  return from + 2 * units;
}

// Decodes the `n` bytes of the file open under `fileNo` as DecodeTextBytes
// does the same bytes in memory, one piece at a time.
TextReadResult DecodeTextFile(int16_t fileNo, size_t n) {
  using namespace std::string_view_literals;
  PieceReader reader(fileNo, n);
  std::span<char> piece = reader.Next(0);
  if (StartsWith(piece, "\xFF\xFE\0\0"sv) || StartsWith(piece, "\0\0\xFE\xFF"sv)) {
    return {TextReadResult::Refused, {}};
  }
  Text text;
  ReserveText(text, n);
  const bool utf8 = StartsWith(piece, "\xEF\xBB\xBF"sv);
  const bool utf16Be = StartsWith(piece, "\xFE\xFF"sv);
  const bool utf16Le = !utf16Be && StartsWith(piece, "\xFF\xFE"sv);
  if (utf8 || utf16Be || utf16Le) {
    UnitSink sink(text);
    for (size_t from = utf8 ? 3 : 2;; from = 0) {
      const size_t stop = utf8 ? DecodeLenientUtf8(Unsigned(piece), piece.size(), from, sink, reader.Last())
                               : AppendUtf16(text, piece, from, utf16Be);
      if (reader.Last()) break;
      piece = reader.Next(piece.size() - stop);
    }
    sink.Flush();
    return Decoded(std::move(text), utf8 ? TextForm::Utf8Mark : utf16Be ? TextForm::Utf16Be : TextForm::Utf16Le);
  }

  // No mark: valid UTF-8 (plain ASCII included, which reads the same either
  // way) is taken as UTF-8; at the first byte that breaks it the text is read
  // afresh through code page 936.
  {
    UnitSink sink(text);
    for (;;) {
      size_t stop = 0;
      if (!DecodeStrictUtf8(Unsigned(piece), piece.size(), sink, reader.Last(), &stop)) break;
      if (reader.Last()) {
        sink.Flush();
        // Plain ASCII reads the same either way and counts as the code page's;
        // any longer sequence makes fewer units than bytes.
        const bool ascii = text.size() == n;
        return Decoded(std::move(text), ascii ? TextForm::CodePage936 : TextForm::Utf8);
      }
      piece = reader.Next(piece.size() - stop);
    }
  }
  text.clear();
  reader.Rewind();
  piece = reader.Next(0);
  for (;;) {
    const size_t took = AppendAnsiTextPiece(text, std::string_view(piece.data(), piece.size()), reader.Last());
    if (reader.Last()) break;
    piece = reader.Next(piece.size() - took);
  }
  return Decoded(std::move(text), TextForm::CodePage936);
}

}  // namespace

Text Utf8ToUnicode(std::span<const char> utf) {
  Text text;
  if (utf.size() <= 3) return text;
  text.reserve(utf.size() - 3);
  UnitSink sink(text);
  DecodeLenientUtf8(reinterpret_cast<const unsigned char*>(utf.data()), utf.size(), 3, sink);
  sink.Flush();
  return text;
}

TextReadResult DecodeTextBytes(std::span<char> bytes) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) return Decoded(Utf8ToUnicode(bytes), TextForm::Utf8Mark);
  if (StartsWith(bytes, "\xFE\xFF"sv)) return Decoded(DecodeUtf16InPlace(bytes, true), TextForm::Utf16Be);
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv) || StartsWith(bytes, "\0\0\xFE\xFF"sv))
    return {TextReadResult::Refused, {}};
  if (StartsWith(bytes, "\xFF\xFE"sv)) return Decoded(DecodeUtf16InPlace(bytes, false), TextForm::Utf16Le);

  // No mark. A text that is valid UTF-8 and not plain ASCII is taken as UTF-8,
  // the usual form of text here; anything else is read through code page 936.
  Text text;
  text.reserve(bytes.size());
  if (HasHighByte(bytes)) {
    UnitSink sink(text);
    if (DecodeStrictUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sink)) {
      sink.Flush();
      return Decoded(std::move(text), TextForm::Utf8);
    }
    text.clear();
  }
  AppendAnsiText(text, std::string_view(bytes.data(), bytes.size()));
  return Decoded(std::move(text), TextForm::CodePage936);
}

TextReadResult ReadTextFile(TextView path, int16_t fileNo) {
  FileTable& files = FileTable::Instance();
  files.Open(fileNo, path, OpenMode::kBinaryRead);
  try {
    const int64_t length = files.Length(fileNo);
    if (length <= 0) {
      files.Close(fileNo);
      return {};
    }
    // The byte count is a 32-bit number; a larger text cannot be held.
    if (length > INT32_MAX) Raise(err::kOutOfMemory);
    TextReadResult result = DecodeTextFile(fileNo, static_cast<size_t>(length));
    files.Close(fileNo);
    return result;
  } catch (const std::bad_alloc&) {
    CloseQuietly(fileNo);
    Raise(err::kOutOfMemory);
  } catch (...) {
    CloseQuietly(fileNo);
    throw;
  }
}

}  // namespace quill
