#include "codec/decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"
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
void DecodeLenientUtf8(const unsigned char* u, size_t n, size_t b, UnitSink& sink) {
  WalkUtf8(u, n, b, sink, [&](size_t at) -> size_t {
    const unsigned lead = u[at];
    const size_t count = lead >= 0xFC   ? 6
                         : lead >= 0xF8 ? 5
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    if (count > n - at) {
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
// a sequence cut short); with `lenient`, such a byte is "?" and the next is
// read afresh.
bool DecodeStrictUtf8(const unsigned char* u, size_t n, UnitSink& sink, bool lenient = false) {
  const size_t end = WalkUtf8(u, n, 0, sink, [&](size_t at) -> size_t {
    char32_t value = 0;
    const size_t count = utf::DecodeStrict(u + at, n - at, value);
    if (count != 0) PutScalar(value, sink);
    if (count == 0 && lenient) {
      sink.Put(u'?');
      return 1;
    }
    return count;
  });
  return end == n;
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

TextReadResult Decoded(Text text, TextForm form, FormChoice choice = FormChoice::Mark) {
  return {TextReadResult::Decoded, std::move(text), form, choice};
}

// UTF-16 without a mark, from the first byte; an odd last byte is dropped.
Text DecodeUtf16(std::span<const char> bytes, bool bigEndian) {
  Text text(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = bigEndian ? static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1])
                        : static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  }
  return text;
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

TextReadResult DecodeTextBytes(std::span<char> bytes, std::optional<Reading> named) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) return Decoded(Utf8ToUnicode(bytes), TextForm::Utf8Mark);
  if (StartsWith(bytes, "\xFE\xFF"sv)) return Decoded(DecodeUtf16InPlace(bytes, true), TextForm::Utf16Be);
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv) || StartsWith(bytes, "\0\0\xFE\xFF"sv))
    return {TextReadResult::Refused, {}};
  if (StartsWith(bytes, "\xFF\xFE"sv)) return Decoded(DecodeUtf16InPlace(bytes, false), TextForm::Utf16Le);

  // No mark: the reading named, or the one the first bytes suggest.
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const FormChoice choice = named ? FormChoice::Named : FormChoice::Detection;
  const Reading reading =
      named ? *named : DetectReading(std::span(u, std::min(n, kDetectWindow)), n <= kDetectWindow);
  Text text;
  text.reserve(n);
  switch (reading) {
    case Reading::Utf16Le:
    case Reading::Utf16Be: {
      const bool bigEndian = reading == Reading::Utf16Be;
      return Decoded(DecodeUtf16(bytes, bigEndian), bigEndian ? TextForm::Utf16Be : TextForm::Utf16Le, choice);
    }
    case Reading::Utf8:
      // Valid UTF-8 that is not plain ASCII is UTF-8, the usual form of text
      // here.
      if (HasHighByte(bytes)) {
        UnitSink sink(text);
        if (DecodeStrictUtf8(u, n, sink, named.has_value())) {
          sink.Flush();
          return Decoded(std::move(text), TextForm::Utf8, choice);
        }
        text.clear();
      }
      break;
    case Reading::Big5: {
      size_t took = 0;
      if (AppendBig5Piece(text, std::span(u, n), true, took, named.has_value())) {
        return Decoded(std::move(text), TextForm::Big5, choice);
      }
      text.clear();
      break;
    }
    case Reading::Gb: break;
  }
  AppendGbPiece(text, std::span(u, n), true);
  return Decoded(std::move(text), TextForm::Gb18030, choice);
}

}  // namespace quill
