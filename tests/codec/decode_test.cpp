/*
 * Tests decoding of text bytes: byte-order marks, markless detection among UTF-8, the code page,
 * Big5, GB18030 and UTF-16, readings the user names, and the lenient UTF-8 reader. Cases are
 * tables fed to parameterized fixtures. MarkTable checks the kind and text that DecodeTextBytes
 * returns, MarklessForm also checks the form and who chose it, and Utf8Reader puts a UTF-8 mark in
 * front before calling Utf8ToUnicode. Where the expected text is the code page's, it is built with
 * AnsiToText from the same bytes rather than written out.
 */
#include "codec/decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "chinese_samples.h"
#include "platform/codepage.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/error_of.h"

namespace quill {
namespace {

using namespace std::string_literals;
using test::ErrorOf;

// Takes the string by value so that a span over its own bytes can be passed where DecodeTextBytes
// asks for non-const chars.
TextReadResult Decode(std::string bytes) {
  return DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
}

// The bytes are passed as given; callers add the UTF-8 mark themselves where a case needs it.
Text Utf8(const std::string& bytes) {
  return Utf8ToUnicode(std::span<const char>(bytes.data(), bytes.size()));
}

// Both overloads append whole copies, so a count of 0 gives the empty result.
Text Repeat(TextView piece, size_t times) {
  Text out;
  for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// When throughCodePage is set, the text field is not read and the case expects AnsiToText of all
// the bytes instead.
struct MarkCase {
  const char* name;
  std::string bytes;
  TextReadResult::Kind kind;
  Text text;
  bool throughCodePage = false;  // the text is what code page 936 makes of all the bytes
};

class MarkTable : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkTable, TheFirstMatchingMarkDecides) {
  const MarkCase& c = GetParam();
  const TextReadResult r = Decode(c.bytes);
  EXPECT_EQ(r.kind, c.kind);
  // Kind and text are checked separately, so a refused case must also give the empty text.
  EXPECT_EQ(r.text, c.throughCodePage ? AnsiToText(c.bytes) : c.text);
}

// Short aliases keep each table row on one line.
constexpr auto kDecoded = TextReadResult::Decoded;
constexpr auto kRefused = TextReadResult::Refused;

// Example: "\xFE\xFF\x4E\x2D\x00\x41" holds big-endian units 0x4E2D and 0x0041, giving u"中A".
// "\xFF\xFE\x00\x00" is taken as a UTF-32 LE mark and refused, even when UTF-16 LE could read what
// follows. "\x00\x00\xFE" is one byte short of the UTF-32 BE mark, so it goes through the code
// page.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkTable,
    testing::Values(
        MarkCase{"OneAsciiByte", "A", kDecoded, u"A"}, MarkCase{"TwoAsciiBytes", "AB", kDecoded, u"AB"},
        MarkCase{"LoneFe", "\xFE", kDecoded, u"?"}, MarkCase{"LoneFf", "\xFF", kDecoded, u"?"},
        MarkCase{"HalfAUtf8Mark", "\xEF\xBB", kDecoded, u"", true},
        MarkCase{"Utf8MarkAlone", "\xEF\xBB\xBF", kDecoded, u""},
        MarkCase{"Utf8", "\xEF\xBB\xBF\xE4\xB8\xAD\x41", kDecoded, u"中A"},
        MarkCase{"Utf16BeMarkAlone", "\xFE\xFF", kDecoded, u""},
        MarkCase{"Utf16LeMarkAlone", "\xFF\xFE", kDecoded, u""},
        MarkCase{"Utf16LeMarkAndOneZero", "\xFF\xFE\x00"s, kDecoded, u""},
        MarkCase{"Utf16Be", "\xFE\xFF\x4E\x2D\x00\x41"s, kDecoded, u"中A"},
        MarkCase{"Utf16Le", "\xFF\xFE\x2D\x4E\x41\x00"s, kDecoded, u"中A"},
        MarkCase{"Utf16BeOddLastByteDropped", "\xFE\xFF\x00\x41\x42"s, kDecoded, u"A"},
        MarkCase{"Utf16LeOddLastByteDropped", "\xFF\xFE\x41\x00\x42"s, kDecoded, u"A"},
        MarkCase{"Utf16UnitsAsTheyCome", "\xFE\xFF\xD8\x00\x00\x00"s, kDecoded, Text{u'\xD800', u'\0'}},
        MarkCase{"Utf32LeRefusedThoughItReadsAsUtf16", "\xFF\xFE\x00\x00\x41\x00"s, kRefused, u""},
        MarkCase{"Utf32LeMarkAloneRefused", "\xFF\xFE\x00\x00"s, kRefused, u""},
        MarkCase{"Utf32BeRefused", "\x00\x00\xFE\xFF\x00\x00\x00\x41"s, kRefused, u""},
        MarkCase{"Utf32BeMarkAloneRefused", "\x00\x00\xFE\xFF"s, kRefused, u""},
        MarkCase{"ShortUtf32BeIsCodePage", "\x00\x00\xFE"s, kDecoded, u"", true},
        MarkCase{"Utf32MarkNotAtStart", "\x41\xFF\xFE\x00\x00"s, kDecoded, Text(u"A??\0\0", 5)},
        MarkCase{"Utf16MarkNotAtStart", "\x41\xFE\xFF\x41"s, kDecoded, u"", true},
        // Valid UTF-8: the mark after the start is an ordinary character.
        MarkCase{"Utf8MarkNotAtStart", "\x41\xEF\xBB\xBF", kDecoded, u"A\uFEFF"},
        MarkCase{"Gbk", "\xD6\xD0\xCE\xC4 ok", kDecoded, u"中文 ok"},
        MarkCase{"Ascii", "plain\r\ntext", kDecoded, u"plain\r\ntext"}),
    test::CaseName());

// Texts without a mark: valid UTF-8 that is not plain ASCII is read as UTF-8,
// anything else through the code page, all of it from the first byte.
INSTANTIATE_TEST_SUITE_P(
    NoMark, MarkTable,
    testing::Values(MarkCase{"Utf8", "\xE4\xB8\xAD\x41", kDecoded, u"中A"},
                    MarkCase{"Utf8TwoByteAndNul", "caf\xC3\xA9\x00"s, kDecoded, Text(u"caf\u00E9\0", 5)},
                    MarkCase{"Utf8AboveFFFF", "\xF0\x9F\x98\x80", kDecoded, u"\U0001F600"},
                    MarkCase{"OverlongIsCodePage", "\xC0\x80", kDecoded, u"", true},
                    MarkCase{"SurrogateIsCodePage", "\xED\xA0\x80", kDecoded, u"", true},
                    MarkCase{"AboveMaxIsCodePage", "\xF4\x90\x80\x80", kDecoded, u"", true},
                    MarkCase{"CutShortIsCodePage", "A\xE4\xB8", kDecoded, u"", true},
                    MarkCase{"StrayContinuationIsCodePage", "\xE4\xB8\xAD\xAD", kDecoded, u"", true},
                    MarkCase{"FiveByteLeadIsCodePage", "\xF8\x88\x80\x80\x80", kDecoded, u"", true},
                    // Valid UTF-8 at first, GBK later: the whole text is GBK.
                    MarkCase{"Utf8ThenGbk", "\xE4\xB8\xAD\xD6\xD0", kDecoded, u"", true}),
    test::CaseName());

// The reading of a text without a mark, as detection or the user chose it.
struct FormCase {
  const char* name;
  std::string bytes;
  // Empty means detection picks the form, and the test then expects FormChoice::Detection;
  // otherwise it expects FormChoice::Named.
  std::optional<Reading> named;
  TextForm form;
  Text text;
};

class MarklessForm : public testing::TestWithParam<FormCase> {};

using test::kBig5Poem;
using test::kGbPoem;
using test::kUtf16LePoem;

TEST_P(MarklessForm, ReadsTheTextAsWritten) {
  const FormCase& c = GetParam();
  // Copied because the case is const and the span must be over mutable bytes.
  std::string bytes = c.bytes;
  const TextReadResult r = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()), c.named);
  EXPECT_EQ(r.form, c.form);
  EXPECT_EQ(r.choice, c.named ? FormChoice::Named : FormChoice::Detection);
  EXPECT_EQ(r.text, c.text);
}

// Swaps each pair of bytes, turning UTF-16 LE into BE; for example "\x2D\x4E" becomes "\x4E\x2D".
// An odd last byte has no partner and stays where it is.
std::string Swapped(std::string utf16) {
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) std::swap(utf16[i], utf16[i + 1]);
  return utf16;
}

// Trace of a broken four-byte sequence: in "\x81\x30\xFF\x30" the third byte 0xFF cannot continue
// it, so 0x81 gives "?", 0x30 gives "0", 0xFF gives "?" and 0x30 gives "0". NamedGbOverUtf8 reads
// "\xE4\xB8" as one GB pair, and the lone "\xAD" gives "?".
INSTANTIATE_TEST_SUITE_P(
    Chinese, MarklessForm,
    testing::Values(
        FormCase{"Big5", kBig5Poem, {}, TextForm::Big5, u"床前明月光，疑是地上霜。舉頭望明月，低頭思故鄉。"},
        FormCase{"Gbk", kGbPoem, {}, TextForm::Gb18030, u"床前明月光，疑是地上霜。举头望明月，低头思故乡。"},
        // Four-byte sequences: Extension A, B and an emoji; a cut or broken
        // one is "?" for its lead byte and the rest read afresh.
        FormCase{"Gb18030FourByte",
                 "\x81\x39\xEE\x39\x95\x34\xB2\x35\x94\x39\xFC\x36\xD6\xD0 \x81\x30\xFF\x30 \x81\x30\x81",
                 {},
                 TextForm::Gb18030,
                 u"㐀𠮷😀中 ?0?0 ?0?"},
        FormCase{"Utf16LeWithoutMark", kUtf16LePoem, {}, TextForm::Utf16Le, u"床前明月光，疑是地上霜。"},
        FormCase{"Utf16BeWithoutMarkOddByteDropped",
                 Swapped(kUtf16LePoem) + "\x30",
                 {},
                 TextForm::Utf16Be,
                 u"床前明月光，疑是地上霜。"},
        FormCase{"OneHighByte", "\xA4", {}, TextForm::Gb18030, u"?"},
        // Named: the reading holds even where detection would choose another,
        // and a byte it has no character for is "?".
        FormCase{"NamedBig5", "\xA4\xA4\xA4\xE5\x81\x40!", Reading::Big5, TextForm::Big5, u"中文?@!"},
        FormCase{"NamedUtf8", "\xE4\xB8\xAD\xD6\xD0", Reading::Utf8, TextForm::Utf8, u"中??"},
        FormCase{"NamedGbOverUtf8", "\xE4\xB8\xAD", Reading::Gb, TextForm::Gb18030, u"涓?"},
        FormCase{"NamedUtf16Le", "\x2D\x4E\x41\x00"s, Reading::Utf16Le, TextForm::Utf16Le, u"中A"}),
    test::CaseName());

// A text that is Big5 as far as detection looks but not after it is read in
// the GB family from its first byte.
TEST(MarklessText, Big5ThatBreaksAfterTheWindowIsReadAsGb) {
  // The copy count is kDetectWindow divided by the poem's size, plus 100, which puts the GB-only
  // bytes well past the window.
  std::string bytes = Repeat(kBig5Poem + "\r\n", kDetectWindow / kBig5Poem.size() + 100) + "\xD6\xD0\x81\x40";
  const TextReadResult r = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
  EXPECT_EQ(r.form, TextForm::Gb18030);
  // Only the lengths are compared, because the expected text is the code page's reading of these
  // bytes.
  EXPECT_EQ(r.text.size(), AnsiToText(bytes).size());
}

TEST(MarklessText, LongGbkIsReadInPiecesThatNeverCutACharacter) {
  // Long stretches without a byte below 0x40, odd offsets and line ends mixed in.
  const std::string gbk =
      "x" + Repeat("\xD6\xD0", 40000) + "\n" + Repeat("a\xCE\xC4 ", 30000) + Repeat("\xD6\xD0", 20001);
  // The expected text mirrors the bytes piece for piece, so a character cut between pieces would
  // show up as a mismatch.
  const Text expected = u"x" + Repeat(u"中", 40000) + u"\n" + Repeat(u"a文 ", 30000) + Repeat(u"中", 20001);
  EXPECT_EQ(Decode(gbk).text, expected);
}

TEST(MarklessText, LongUtf8IsReadWhole) {
  const std::string utf8 = Repeat("abcdefghijk\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n", 5000);
  // 5000 copies of each line give a text long enough that it cannot be read in a single short
  // piece.
  EXPECT_EQ(Decode(utf8).text, Repeat(u"abcdefghijk中\U0001F600\r\n", 5000));
}

struct Utf8Case {
  const char* name;
  std::string afterMark;
  // The expected Unicode text after the mark.
  Text text;
};

class Utf8Reader : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Reader, ReadsLeniently) {
  // The mark is prepended here, so afterMark holds only what follows it.
  EXPECT_EQ(Utf8("\xEF\xBB\xBF" + GetParam().afterMark), GetParam().text);
}

// Continuations are not checked. For "\xE4\x41\x42" the lead gives 0x4 and each following byte its
// low six bits, 0x01 and 0x02, so the result is 0x4000 | 0x40 | 0x02 = 0x4042. In the same way the
// six-byte overlong ends in 0x01 << 6 | 0x01 = 0x41, which is "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Reader,
    testing::Values(Utf8Case{"Nothing", "", u""}, Utf8Case{"CutSequence", "\xE4\xB8", u"?"},
                    Utf8Case{"CutAfterACharacter", "A\xE4", u"A?"},
                    Utf8Case{"CutFiveByteSequence", "\xE4\xB8\xAD\xF8\x80", u"中?"},
                    Utf8Case{"ContinuationBytesTakenAsTheyCome", "\xE4\x41\x42", u"\u4042"},
                    Utf8Case{"OverlongNulKept", "\xC0\x80", Text(1, u'\0')},
                    Utf8Case{"OverlongSlashKept", "\xE0\x80\xAF", u"/"},
                    Utf8Case{"SurrogateValueKept", "\xED\xA0\x80", Text(1, u'\xD800')},
                    Utf8Case{"LoneContinuationBytesThroughCodePage", "\x80\x81\xBF", u"\u20AC??"},
                    Utf8Case{"FiveByteOverlongKept", "\xF8\x80\x80\x80\x81", u"\u0001"},
                    Utf8Case{"SixByteOverlongKept", "\xFC\x80\x80\x80\x81\x81", u"A"},
                    Utf8Case{"FourByteBelowFFFFKept", "\xF0\x80\x81\x81", u"A"},
                    // Characters above U+FFFF are surrogate pairs, not an error.
                    Utf8Case{"Emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    Utf8Case{"LastCharacter", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    Utf8Case{"LongAsciiRunsAndPairs", Repeat("0123456789abcdef\xF0\x9F\x98\x80", 1000),
                             Repeat(u"0123456789abcdef\U0001F600", 1000)}),
    test::CaseName());

// An empty span and the first two bytes of a mark both give the empty text without an error.
TEST(Utf8ReaderTest, NoBytesOrOnlyPartOfTheMarkGiveTheEmptyText) {
  EXPECT_EQ(Utf8ToUnicode({}), u"");
  EXPECT_EQ(Utf8("\xEF\xBB"), u"");
}

// Each input decodes to a value above U+10FFFF; for example F4 90 80 80 gives 0x110000. All of
// them must raise err::kInvalidCall rather than give "?".
TEST(Utf8ReaderTest, ValuesAboveTheLastCharacterAreAnInvalidCall) {
  for (const std::string bad :
       {"\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFD\xBF\xBF\xBF\xBF\xBF"}) {
    // The byte count is printed so a failure shows which input caused it; the "ok" placed before
    // it shows that text already read does not prevent the error.
    EXPECT_EQ(ErrorOf([&] { Utf8("\xEF\xBB\xBFok" + bad); }), err::kInvalidCall) << bad.size();
  }
}

}  // namespace
}  // namespace quill
