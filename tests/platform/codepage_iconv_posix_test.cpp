// The compiled-in code page 936 against glibc's GBK converter, which it was
// made from (scripts/gen-cp936.sh): every byte pair, every single byte and
// every 16-bit unit. Only glibc has that converter, so only the Linux build
// compiles this file (tests/CMakeLists.txt leaves out *_posix_test.cpp on
// Windows).
//
// Where the two differ, they differ on purpose, and each test says how and
// counts it: the code page never fails, so what glibc rejects is "?" here,
// and a character it cannot encode is one "?", counted as lost. The counts
// are glibc 2.36's; a glibc that maps more or fewer characters changes them,
// and then the table wants regenerating and its diff reviewing.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace quill {
namespace {

// One glibc converter, "from" to "to".
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, or nothing when the converter rejects any of
  // it or finds it cut short.
  std::optional<std::string> Convert(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string input(in);
    char out[16];
    char* ip = input.data();
    char* op = out;
    size_t il = input.size(), ol = sizeof out;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    return std::string(out, sizeof out - ol);
  }

 private:
  iconv_t cd_;
};

std::string Utf16Le(char16_t unit) {
  return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}

std::optional<char16_t> OneUnit(const std::optional<std::string>& utf16le) {
  if (!utf16le || utf16le->size() != 2) return std::nullopt;
  return static_cast<char16_t>(static_cast<unsigned char>((*utf16le)[0]) |
                               static_cast<unsigned char>((*utf16le)[1]) << 8);
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

std::string UnitName(char16_t unit) {
  char name[8];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(unit));
  return name;
}

// Disagreements, of which only the first few are spelled out: a table that is
// wrong throughout would otherwise print tens of thousands of lines.
struct Disagreements {
  void Add(const std::string& what) {
    if (count++ < 20) first += what + "\n";
  }
  size_t count = 0;
  std::string first;
};

struct Converters : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(decoder.Ok()) << "glibc has no GBK converter here";
    ASSERT_TRUE(encoder.Ok()) << "glibc has no GBK converter here";
  }
  Iconv decoder{"UTF-16LE", "GBK"};
  Iconv encoder{"GBK", "UTF-16LE"};
};

using CodePageIconv = Converters;

// Every pair (lead 0x81..0xFE, trail 0x40..0xFE), both ways. A pair glibc
// decodes to one unit decodes to that unit here, and that unit encodes back to
// the pair. A pair glibc rejects is no character here: its lead becomes "?"
// and the trail is read afresh, as a byte of its own.
TEST_F(CodePageIconv, EveryPairDecodesAsGlibcDoesOrAsAQuestionMarkAndTheTrailAlone) {
  size_t characters = 0, rejected = 0, notOneUnit = 0;
  Disagreements wrong;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<std::string> glibc = decoder.Convert(pair);
      const std::optional<char16_t> unit = OneUnit(glibc);
      const Text ours = AnsiToText(pair);
      if (unit) {
        ++characters;
        if (ours != Text(1, *unit)) wrong.Add(Hex(pair) + ": glibc decodes it to " + UnitName(*unit));
        // No two pairs share a unit, so each is the one that encodes it.
        if (TextToAnsi(Text(1, *unit)) != pair) wrong.Add(Hex(pair) + ": does not encode back");
        continue;
      }
      // Never more than one unit from glibc either; such a pair would be no
      // character here, like a rejected one.
      if (glibc) {
        ++notOneUnit;
      } else {
        ++rejected;
      }
      const char16_t trailAlone = trail < 0x80    ? static_cast<char16_t>(trail)
                                  : trail == 0x80 ? u'\u20AC'
                                                  : u'?';
      if (ours != Text{u'?', trailAlone}) wrong.Add(Hex(pair) + ": glibc rejects it");
    }
  }
  EXPECT_EQ(wrong.count, 0u) << wrong.first;
  EXPECT_EQ(characters, 21791u);
  // 126 of them with the trail 0x7F, the others in the user-defined areas
  // (AAA1..AFFE, F8A1..FEFE, A140..A7A0) or unassigned.
  EXPECT_EQ(rejected, 2275u);
  EXPECT_EQ(notOneUnit, 0u);
}

// Every single byte, as the last of a text. ASCII and the euro sign at 0x80 as
// glibc has them; a lead byte with nothing after it, which glibc calls cut
// short, and 0xFF, which it rejects, are "?" here.
TEST_F(CodePageIconv, EverySingleByteDecodesAsGlibcDoesOrAsAQuestionMark) {
  size_t questionMarks = 0;
  Disagreements wrong;
  for (unsigned b = 0; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::optional<char16_t> unit = OneUnit(decoder.Convert(byte));
    const Text ours = AnsiToText(byte);
    if (unit) {
      if (ours != Text(1, *unit)) wrong.Add(Hex(byte) + ": glibc decodes it to " + UnitName(*unit));
    } else {
      ++questionMarks;
      if (ours != u"?") wrong.Add(Hex(byte) + ": glibc rejects it alone");
    }
  }
  EXPECT_EQ(wrong.count, 0u) << wrong.first;
  EXPECT_EQ(questionMarks, 0xFFu - 0x81 + 1);  // 0x81..0xFF
}

// Every unit but the surrogates, each alone. A unit glibc encodes gives
// glibc's bytes here; one it cannot encode is one "?", counted as lost.
TEST_F(CodePageIconv, EveryUnitEncodesAsGlibcDoesOrAsOneLostQuestionMark) {
  size_t encoded = 0, lostUnits = 0;
  Disagreements wrong;
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const Text text(1, static_cast<char16_t>(u));
    const std::optional<std::string> glibc = encoder.Convert(Utf16Le(text[0]));
    const std::string ours = TextToAnsi(text);
    std::string appended;
    const size_t lost = AppendAnsi(appended, text);
    const std::string at = UnitName(text[0]);
    if (glibc) {
      ++encoded;
      if (ours != *glibc || lost != 0) wrong.Add(at + ": glibc encodes it as " + Hex(*glibc));
    } else {
      ++lostUnits;
      if (ours != "?" || lost != 1) wrong.Add(at + ": glibc cannot encode it");
    }
    if (appended != ours) wrong.Add(at + ": AppendAnsi and TextToAnsi differ");
  }
  EXPECT_EQ(wrong.count, 0u) << wrong.first;
  // The pairs' characters, ASCII (with U+0000) and the euro sign.
  EXPECT_EQ(encoded, 21791u + 0x80 + 1);
  EXPECT_EQ(lostUnits, 0x10000u - 0x800 - encoded);
}

}  // namespace
}  // namespace quill
