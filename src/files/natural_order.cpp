#include "files/natural_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/utf.h"

namespace quill {
namespace {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The lead bytes of every character that writes a number besides the ASCII
// digits: 〇 (E3), the other Chinese numerals (E4 to E9) and the full-width
// digits (EF). Any other byte begins no number, so names without them take
// the ASCII way alone.
constexpr bool MayStartWide(unsigned char c) { return c >= 0xE3 && c <= 0xEF; }

constexpr bool MayStartNumber(unsigned char c) { return IsDigit(c) || MayStartWide(c); }

int Sign(int value) { return (value > 0) - (value < 0); }

// The character of the three-byte UTF-8 sequence at `at`, or 0 when there is
// none there.
char32_t WideAt(std::string_view s, size_t at) {
  if (at > s.size() || s.size() - at < 3) return 0;
  const auto b0 = static_cast<unsigned char>(s[at]);
  const auto b1 = static_cast<unsigned char>(s[at + 1]);
  const auto b2 = static_cast<unsigned char>(s[at + 2]);
  if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  return static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

constexpr bool IsFullWidthDigit(char32_t c) { return c >= U'０' && c <= U'９'; }

int FullWidthDigitAt(std::string_view s, size_t at) {
  const char32_t c = WideAt(s, at);
  return IsFullWidthDigit(c) ? static_cast<int>(c - U'０') : -1;
}

// A Chinese numeral's value: 0 to 9 for a digit, 10, 100, 1000 or 10000 for
// a unit, -1 for any other character. 两 is 2, as in 两百.
int NumeralValue(char32_t c) {
  switch (c) {
    case U'〇':
    case U'零':
      return 0;
    case U'一':
      return 1;
    case U'二':
    case U'两':
      return 2;
    case U'三':
      return 3;
    case U'四':
      return 4;
    case U'五':
      return 5;
    case U'六':
      return 6;
    case U'七':
      return 7;
    case U'八':
      return 8;
    case U'九':
      return 9;
    case U'十':
      return 10;
    case U'百':
      return 100;
    case U'千':
      return 1000;
    case U'万':
      return 10000;
    default:
      return -1;
  }
}

int NumeralAt(std::string_view s, size_t at) { return NumeralValue(WideAt(s, at)); }

// Whether the character `c` may begin a number (a run of numerals may still
// read as ordinary characters: see NumberAt).
bool MayBeNumber(char32_t c) { return IsFullWidthDigit(c) || NumeralValue(c) >= 0; }

// A number written with units, as chapter numbers are: 十 (10), 十一, 二十,
// 二十一, 一百零五, 三千, 两百, 一万二千, 一千零十. Each unit is smaller than
// the one before it; 零 stands for units left out, so a unit right after it
// must skip one (一千零五十) and a last digit without a unit follows 十 or 零
// (一百二 is not read as 120 but as 100 and then 2); 十 alone begins a number
// or follows 零; 万 comes once, after a number below it. Returns where the
// longest prefix of that form ends (`at` when none) and its value, which
// stays below 10^8.
size_t UnitsNumberAt(std::string_view s, size_t at, uint64_t& value) {
  uint64_t high = 0, section = 0;
  int smallest = 10000;  // the smallest unit of the part below 万 so far
  bool wan = false, zero = false;
  size_t p = at, good = at;
  value = 0;
  for (;;) {
    const int v = NumeralAt(s, p);
    if (v < 0) break;
    if (v == 10000) {
      if (wan || zero || section == 0) break;
      high = section * 10000;
      section = 0;
      smallest = 10000;
      wan = true;
      p += 3;
    } else if (v >= 10) {
      if (v != 10 || !(p == at || (zero && smallest >= 1000))) break;
      section += 10;
      smallest = 10;
      zero = false;
      p += 3;
    } else if (v == 0) {
      // Taken only with what follows it: a 零 at the end belongs to no number.
      if (p == at || zero || smallest < 100) break;
      zero = true;
      p += 3;
      continue;
    } else if (const int unit = NumeralAt(s, p + 3);
               unit >= 10 && unit <= 1000 && unit < smallest && (!zero || unit * 10 < smallest)) {
      section += static_cast<uint64_t>(v) * unit;
      smallest = unit;
      zero = false;
      p += 6;
    } else if (p == at || (smallest == 10 && !zero) || (zero && smallest >= 100)) {
      section += v;
      smallest = 1;  // only 万 may follow a last digit
      zero = false;
      p += 3;
    } else {
      break;
    }
    good = p;
    value = high + section;
  }
  return good;
}

// The digit run that starts at `at`, without its leading zeros: [begin, end).
void DigitRun(std::string_view s, size_t at, size_t& begin, size_t& end) {
  begin = at;
  while (begin < s.size() && s[begin] == '0') ++begin;
  end = begin;
  while (end < s.size() && IsDigit(static_cast<unsigned char>(s[end]))) ++end;
}

bool FullWidthDigitFollows(std::string_view s, size_t at) {
  return at < s.size() && MayStartWide(static_cast<unsigned char>(s[at])) && FullWidthDigitAt(s, at) >= 0;
}

// A number in a name: where it ends, and its decimal digits without leading
// zeros (none for zero), so that numbers of any size compare by the count of
// their digits and then digit by digit.
struct Number {
  size_t end = 0;
  std::string_view digits;
};

std::string_view WithoutLeadingZeros(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// A run of Chinese numerals at `at`, read as the longest number at its
// start, written digit by digit (一〇五, 二〇二六) or with units (一百零五);
// the rest of the run starts the next number, and a unit that cannot begin
// one (a lone 百, 千 or 万, the second 万 of 万万) is an ordinary character.
// Reading odd runs so, rather than giving up on the whole run, keeps every
// run a number wherever it can be one.
bool ChineseNumberAt(std::string_view s, size_t at, std::string& scratch, Number& number) {
  size_t digitsEnd = at;
  while (true) {
    const int v = NumeralAt(s, digitsEnd);
    if (v < 0 || v > 9) break;
    digitsEnd += 3;
  }
  uint64_t value = 0;
  const size_t unitsEnd = UnitsNumberAt(s, at, value);
  if (unitsEnd > digitsEnd) {
    scratch = std::to_string(value);
    number.end = unitsEnd;
    number.digits = scratch;
    return true;
  }
  if (digitsEnd == at) return false;
  scratch.clear();
  for (size_t p = at; p < digitsEnd; p += 3) scratch += static_cast<char>('0' + NumeralAt(s, p));
  number.end = digitsEnd;
  number.digits = WithoutLeadingZeros(scratch);
  return true;
}

// The number that starts at `at`, if one does: a run of digits (ASCII or
// full-width, which mean the same) or of Chinese numerals. Every name thus
// splits one way into numbers and other bytes, whatever it is compared with,
// which keeps the order a strict weak one. `scratch` holds the digits when
// they are not the name's own bytes.
bool NumberAt(std::string_view s, size_t at, std::string& scratch, Number& number) {
  if (!IsDigit(static_cast<unsigned char>(s[at]))) {
    // One look at the character settles which kind of run this may be.
    const char32_t c = WideAt(s, at);
    if (!IsFullWidthDigit(c)) return NumeralValue(c) >= 0 && ChineseNumberAt(s, at, scratch, number);
  }
  size_t end = at;
  bool wide = false;
  for (;;) {
    if (end < s.size() && IsDigit(static_cast<unsigned char>(s[end]))) {
      ++end;
    } else if (FullWidthDigitFollows(s, end)) {
      end += 3;
      wide = true;
    } else {
      break;
    }
  }
  number.end = end;
  if (!wide) {
    number.digits = WithoutLeadingZeros(s.substr(at, end - at));
    return true;
  }
  scratch.clear();
  for (size_t p = at; p < end;) {
    if (IsDigit(static_cast<unsigned char>(s[p]))) {
      scratch += s[p++];
    } else {
      scratch += static_cast<char>('0' + FullWidthDigitAt(s, p));
      p += 3;
    }
  }
  number.digits = WithoutLeadingZeros(scratch);
  return true;
}

int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(utf::LowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(utf::LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  std::string scratchA, scratchB;  // used only by numbers that are not ASCII digits
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    // The same byte, or the same character, that begins no number: passed
    // at once (a character's bytes after its first begin nothing).
    if (x == y) {
      if (!MayStartNumber(x)) {
        ++i;
        ++j;
        continue;
      }
      if (const char32_t c = MayStartWide(x) ? WideAt(a, i) : 0;
          c != 0 && !MayBeNumber(c) && WideAt(b, j) == c) {
        i += 3;
        j += 3;
        continue;
      }
    }
    if (IsDigit(x) && IsDigit(y)) {
      // Two runs of ASCII digits, as most numbers in names are: compared
      // where they stand, unless full-width digits carry one on.
      size_t ab = 0, ae = 0, bb = 0, be = 0;
      DigitRun(a, i, ab, ae);
      DigitRun(b, j, bb, be);
      if (!FullWidthDigitFollows(a, ae) && !FullWidthDigitFollows(b, be)) {
        if (ae - ab != be - bb) return ae - ab < be - bb ? -1 : 1;
        if (const int c = std::memcmp(a.data() + ab, b.data() + bb, ae - ab); c != 0) return Sign(c);
        i = ae;
        j = be;
        continue;
      }
    }
    Number na, nb;
    const bool numberA = MayStartNumber(x) && NumberAt(a, i, scratchA, na);
    const bool numberB = MayStartNumber(y) && NumberAt(b, j, scratchB, nb);
    if (numberA && numberB) {
      // Values of any length: without leading zeros, the longer run is the
      // larger number, and runs of one length compare digit by digit.
      const size_t n = na.digits.size();
      if (n != nb.digits.size()) return n < nb.digits.size() ? -1 : 1;
      if (const int c = n == 0 ? 0 : std::memcmp(na.digits.data(), nb.digits.data(), n); c != 0)
        return Sign(c);
      i = na.end;
      j = nb.end;
      continue;
    }
    // A number meets any other byte as an ASCII digit would; no other byte
    // lies among the digits, so any one of them stands for all.
    const auto fx = static_cast<unsigned char>(numberA ? '0' : utf::LowerAscii(x));
    const auto fy = static_cast<unsigned char>(numberB ? '0' : utf::LowerAscii(y));
    if (fx != fy) return fx < fy ? -1 : 1;
    ++i;
    ++j;
  }
  return (i < a.size()) - (j < b.size());
}

void AppendNaturalKey(std::string& key, std::string_view name) {
  std::string scratch;
  for (size_t i = 0; i < name.size();) {
    Number number;
    if (!MayStartNumber(static_cast<unsigned char>(name[i])) || !NumberAt(name, i, scratch, number)) {
      key += utf::LowerAscii(name[i++]);
      continue;
    }
    // A number: a byte among the digits (so that it meets any other byte as
    // NaturalCompare has it), the count of its digits in two bytes, and those
    // digits: numbers of fewer digits are smaller, numbers of as many compare
    // digit by digit.
    const size_t count = number.digits.size();
    key += '0';
    key += static_cast<char>(count >> 8);
    key += static_cast<char>(count & 0xFF);
    key.append(number.digits);
    i = number.end;
  }
}

bool NaturalLess(std::string_view a, std::string_view b) {
  if (const int c = NaturalCompare(a, b); c != 0) return c < 0;
  if (const int c = FoldedCompare(a, b); c != 0) return c < 0;
  return a < b;
}

bool NaturalLess(TextView a, TextView b) { return NaturalLess(PathToNative(a), PathToNative(b)); }

}  // namespace quill
