/*
 * Checks TextToAnsi and AnsiToText against code page 936. There are pairs of text and bytes that
 * must map exactly in both directions. There is text holding characters the page lacks, each of
 * which must encode to one question mark. There are malformed byte strings that must decode
 * without failing, each bad byte becoming a question mark. A last test surrounds the same
 * characters with runs of ASCII of several lengths, so the two-byte pairs fall on either side of
 * the converters' internal boundaries.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace quill {
namespace {

// One text and the exact bytes it must give; name labels the generated test instance.
struct CodePageCase {
  const char* name;
  Text text;
  std::string bytes;
};

// Pairs that hold in both directions.
class CodePageRoundTrip : public testing::TestWithParam<CodePageCase> {};

// Both directions are checked on the same pair, so each case holds only when the mapping is one to
// one.
TEST_P(CodePageRoundTrip, EncodesAndDecodes) {
  EXPECT_EQ(TextToAnsi(GetParam().text), GetParam().bytes);
  EXPECT_EQ(AnsiToText(GetParam().bytes), GetParam().text);
}

// The cases cover a two-byte character next to ASCII, the euro sign that this page maps to a
// single byte, an embedded NUL that must not end either string, and characters from the two-byte
// symbol and extension areas.
INSTANTIATE_TEST_SUITE_P(
    Cp936, CodePageRoundTrip,
    testing::Values(CodePageCase{"ChineseAndAscii", u"中A", "\xD6\xD0\x41"},
                    CodePageCase{"Empty", u"", ""},
                    CodePageCase{"EuroIsOneByte", u"\u20AC", "\x80"},
                    CodePageCase{"Nul", Text(1, u'\0'), std::string(1, '\0')},
                    CodePageCase{"GreekHeldInTwoBytes", u"\u03B1", "\xA6\xC1"},
                    CodePageCase{"FullWidthComma", u"，", "\xA3\xAC"},
                    CodePageCase{"ExtensionArea", u"\u4E02", "\x81\x40"}),
    test::CaseName());

struct OneWayCase {
  const char* name;
  Text text;
  std::string bytes;
};

class TextToAnsiLossy : public testing::TestWithParam<OneWayCase> {};

// A surrogate pair counts as one missing character, so the emoji gives one '?' and not two, and a
// lone surrogate of either half also gives one.
TEST_P(TextToAnsiLossy, MissingCharacterBecomesOneQuestionMark) {
  EXPECT_EQ(TextToAnsi(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cp936, TextToAnsiLossy,
    testing::Values(OneWayCase{"Hangul", u"a\uAC00b", "a?b"},
                    OneWayCase{"SurrogatePairIsOneCharacter", u"x\U0001F600y", "x?y"},
                    OneWayCase{"LoneHighSurrogate", Text{u'\xD83D', u'z'}, "?z"},
                    OneWayCase{"LoneLowSurrogate", Text{u'\xDE00'}, "?"}),
    test::CaseName());

class AnsiToTextMalformed : public testing::TestWithParam<OneWayCase> {};

// Lead byte D6 before a newline gives one '?' and keeps the newline, so a broken pair consumes
// only its lead byte and never the byte after it.
TEST_P(AnsiToTextMalformed, NeverFails) { EXPECT_EQ(AnsiToText(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cp936, AnsiToTextMalformed,
    testing::Values(OneWayCase{"LoneLeadByteAtEnd", u"A?", "A\xD6"},
                    OneWayCase{"FF", u"?A", "\xFF\x41"},
                    OneWayCase{"LeadBeforeControlKeepsIt", u"?\n", "\xD6\n"},
                    OneWayCase{"ContinuationRangeByteAlone", u"?", "\xA0"}),
    test::CaseName());

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Long texts take the sixteen-at-a-time path for ASCII and are decoded in
// slices; a character standing across either seam must come through whole.
TEST(CodePageLong, AsciiRunsAndSliceSeamsKeepEveryCharacter) {
  // Lengths 15, 16 and 17 put the pair just before, on and just after a 16-byte boundary, and
  // 65535 and 65536 do the same around 65536; the euro byte at the end checks a single-byte
  // character after the run.
  for (size_t before : {15u, 16u, 17u, 65535u, 65536u}) {
    const std::string bytes = std::string(before, 'A') + "\xD6\xD0" + std::string(20, 'b') + "\x80";
    const Text text = Text(before, u'A') + u"中" + Text(20, u'b') + u"\u20AC";
    EXPECT_EQ(AnsiToText(bytes), text) << before;
    EXPECT_EQ(TextToAnsi(text), bytes) << before;
  }
}

}  // namespace
}  // namespace quill
