#pragma once
// The one place that knows UTF-16 surrogates and the UTF-8 byte forms. Text
// is UTF-16 throughout the tool; files, file names and consoles speak UTF-8.

#include <cstddef>
#include <cstdint>

namespace quill::utf {

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// True when units[i] and units[i + 1] form a pair; `n` is the number of units.
template <class Unit>
constexpr bool PairAt(const Unit* units, size_t i, size_t n) {
  return IsHighSurrogate(units[i]) && i + 1 < n && IsLowSurrogate(units[i + 1]);
}

constexpr char32_t CombinePair(char32_t high, char32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

// The UTF-16 units of a code point up to U+10FFFF, handed to `put` one by one.
template <class Put>
constexpr void PutUnits(char32_t cp, Put&& put) {
  if (cp < 0x10000) {
    put(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Writes the UTF-8 form of a code point up to U+10FFFF at `o` (a lone
// surrogate value as its three bytes) and returns the position after it.
template <class Byte>
constexpr Byte* PutUtf8(char32_t cp, Byte* o) {
  if (cp < 0x80) {
    *o++ = static_cast<Byte>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<Byte>(0xC0 | (cp >> 6));
    *o++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<Byte>(0xE0 | (cp >> 12));
    *o++ = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<Byte>(0xF0 | (cp >> 18));
    *o++ = static_cast<Byte>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  }
  return o;
}

// Decodes one standard UTF-8 sequence at the start of `p` (`n` bytes left):
// its length, or 0 when the bytes there are not one (a stray continuation
// byte, an overlong form, a surrogate, a value above U+10FFFF, a sequence
// cut short). `cut`, when given, tells a sequence that was sound as far as
// the bytes went but ran past them, so that a reader in pieces can wait for
// the rest.
constexpr size_t DecodeStrict(const unsigned char* p, size_t n, char32_t& cp, bool* cut = nullptr) {
  const unsigned lead = p[0];
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  const size_t count = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (count == 0) return 0;
  const size_t have = count < n ? count : n;
  char32_t value = lead & (0x7Fu >> count);
  for (size_t k = 1; k < have; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[k] & 0x3Fu);
  }
  if (have < count) {
    if (cut) *cut = true;
    return 0;
  }
  if (value < kLeast[count] || value > 0x10FFFF || IsSurrogate(value)) return 0;
  cp = value;
  return count;
}

// A-Z to a-z; every other unit or byte stays. The tool's own words (kinds,
// options, answers) are ASCII, so folding other letters could never make or
// break a match.
template <class Char>
constexpr Char LowerAscii(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

}  // namespace quill::utf
