/*
 * Converts between UTF-16 units and the page forms of page_bytes.h. AppendPageUnits steps through
 * whole units by UnitLength and decodes each one. AppendPageBytes writes Utf8, with kLeftOut for
 * the units a page drops. AppendPageText chooses the writer for the form.
 */
#include "platform/page_bytes.h"

#include "platform/codepage.h"
#include "platform/utf.h"

namespace quill {

namespace {

// The unit at `p`, a whole unit in `form` below U+10000.
char16_t UnitAt(PageBytes form, const unsigned char* p) {
  const unsigned char b = p[0];
  if (b < 0x80) return b;
  if (form == PageBytes::CodePage) {
    // A mark is kLost followed by the unit, high byte first, so FF 4E 2D gives U+4E2D.
    if (b == kLost) return static_cast<char16_t>(p[1] << 8 | p[2]);
    return b == 0x80 ? u'\u20AC' : AnsiPairUnit(b, p[1]);
  }
  // A lead below 0xE0 begins two bytes: C3 A9 gives 0x03 << 6 | 0x29 = U+00E9.
  if (b < 0xE0) return static_cast<char16_t>((b & 0x1F) << 6 | (p[1] & 0x3F));
  return static_cast<char16_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}

}  // namespace

void AppendPageUnits(Text& out, PageBytes form, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    const size_t length = UnitLength(form, b);
    if (i + length > n) break;  // never handed: the bytes are whole units
    if (length == 4) {
      // Four bytes of UTF-8 are a pair of units.
      char32_t value = 0;
      utf::DecodeStrict(p + i, length, value);
      utf::PutUnits(value, [&out](char16_t u) { out.push_back(u); });
    } else {
      out.push_back(UnitAt(form, p + i));
    }
    i += length;
  }
}

void AppendPageBytes(std::string& out, TextView text) {
  const size_t start = out.size();
  // Three bytes per unit is enough: a lone unit takes at most three, and a pair of units takes
  // four. So the final resize only shrinks.
  out.resize(start + text.size() * 3);
  char* o = out.data() + start;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (utf::PairAt(text.data(), i, text.size())) {
      o = utf::PutUtf8(utf::CombinePair(u, text[i + 1]), o);
      ++i;
    } else if (utf::IsSurrogate(u) || u == u'\uFFFE' || u == u'\uFFFF') {
      *o++ = static_cast<char>(kLeftOut);
    } else {
      o = utf::PutUtf8(u, o);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

size_t AppendPageText(std::string& out, PageBytes form, TextView text) {
  if (form == PageBytes::CodePage) return AppendAnsi(out, text);
  out += ToUtf8(text);
  // Utf8 holds every character, so none is counted as lacking.
  return 0;
}

}  // namespace quill
