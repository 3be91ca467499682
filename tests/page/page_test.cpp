/*
 * Checks the page composer: PageHead's fixed eight lines, the picture page built on it,
 * ReplaceDoubleSpaces, and ComposeTextPage turning text into one paragraph whose source lines are
 * joined by CR LF and <br />. ComposeTextPage calls a hook once per source line, gives no page
 * when the hook answers false, and can report a line's start and end through two optional
 * out-parameters; the tests drive each of these.
 */
#include "page/page.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

#include <vector>

namespace quill {
namespace {

// Splits a page at CR LF, so that tests can speak of its lines.
std::vector<Text> Lines(TextView page) {
  std::vector<Text> lines;
  size_t start = 0;
  // Each CR LF ends a line and start skips its two units; the piece after the last CR LF is added
  // after the loop, so a page ending in CR LF yields a final empty line.
  for (size_t pos = page.find(kCrLf); pos != TextView::npos; pos = page.find(kCrLf, start)) {
    lines.emplace_back(page.substr(start, pos - start));
    start = pos + 2;
  }
  lines.emplace_back(page.substr(start));
  return lines;
}

TEST(PageHeadTest, HasTheEightStandardLines) {
  const auto lines = Lines(PageHead(u"gb2312", u"logo"));
  ASSERT_EQ(lines.size(), 9u);  // eight lines, each ended by CR LF
  EXPECT_EQ(lines[0],
            u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  // Lengths are pinned as well as text, so a changed or added character in the doctype or html
  // line fails.
  EXPECT_EQ(lines[0].size(), 121u);
  EXPECT_EQ(lines[1], u"<html xmlns=\"http://www.w3.org/1999/xhtml\">");
  EXPECT_EQ(lines[1].size(), 43u);
  EXPECT_EQ(lines[2], u"<head>");
  EXPECT_EQ(lines[3], u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />");
  EXPECT_EQ(lines[4], u"<title>logo</title>");
  EXPECT_EQ(lines[5], u"</head>");
  EXPECT_EQ(lines[6], u"");
  EXPECT_EQ(lines[7], u"<body>");
  EXPECT_EQ(lines[8], u"");
}

TEST(PicturePageTest, ShowsThePictureAtItsSizeAndEndsWithCrLf) {
  const Text page = ComposePicturePage(u"gb2312", u"logo", u"logo.gif", 246, 76);
  EXPECT_EQ(page, PageHead(u"gb2312", u"logo") +
                      u"<img src=\"logo.gif\" width=\"246\" height=\"76\" />\r\n</body>\r\n</html>\r\n");
}

// Title and file name go in raw: the ampersand, quotes and angle brackets are not escaped, and a
// size of 0 x 0 is written as zeros.
TEST(PicturePageTest, NothingIsEscapedAndAnUnknownSizeIsZero) {
  const auto lines = Lines(ComposePicturePage(u"utf-8", u"R&D \"x\"", u"我的 图<片>.png", 0, 0));
  EXPECT_EQ(lines[4], u"<title>R&D \"x\"</title>");
  EXPECT_EQ(lines[8], u"<img src=\"我的 图<片>.png\" width=\"0\" height=\"0\" />");
}

struct SpacesCase {
  const char* name;
  Text in;
  Text out;
};

class DoubleSpaces : public testing::TestWithParam<SpacesCase> {};

TEST_P(DoubleSpaces, PairsBecomeTwoNbsp) { EXPECT_EQ(ReplaceDoubleSpaces(GetParam().in), GetParam().out); }

// Spaces pair from the start of a run: three give two &nbsp; and a plain space, four give four
// &nbsp;; tabs, U+3000 and U+00A0 are never paired, and line ends are left in place between pairs.
INSTANTIATE_TEST_SUITE_P(
    Rule, DoubleSpaces,
    testing::Values(SpacesCase{"One", u"a b", u"a b"}, SpacesCase{"Two", u"a  b", u"a&nbsp;&nbsp;b"},
                    SpacesCase{"Three", u"a   b", u"a&nbsp;&nbsp; b"},
                    SpacesCase{"Four", u"    ", u"&nbsp;&nbsp;&nbsp;&nbsp;"},
                    SpacesCase{"TabsAndWideSpacesStay", u"\t\t\u3000\u3000\u00A0\u00A0",
                               u"\t\t\u3000\u3000\u00A0\u00A0"},
                    SpacesCase{"LineEndsStayAsTheyAre", u"a  \r\n  b  \n\r  c", u"a&nbsp;&nbsp;\r\n&nbsp;&nbsp;b&nbsp;&nbsp;\n\r&nbsp;&nbsp;c"},
                    SpacesCase{"Empty", u"", u""}),
    test::CaseName());

struct TextPageCase {
  const char* name;
  Text text;
  Text body;  // what follows the head
  int hookCalls;
};

class TextPage : public testing::TestWithParam<TextPageCase> {};

TEST_P(TextPage, OneSourceLinePerOutputLine) {
  int calls = 0;
  const auto page = ComposeTextPage(u"utf-8", u"t", GetParam().text, [&] {
    ++calls;
    return true;
  });
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, PageHead(u"utf-8", u"t") + GetParam().body);
  EXPECT_EQ(calls, GetParam().hookCalls);
}

// Only CR LF and a lone LF end a line, and the output always uses CR LF before <br />. A lone CR
// stays as text, so LF CR begins the next line with CR and CR CR LF keeps the first CR in its
// line. Text is not escaped here: a < b & c comes out as written. The hook count equals the number
// of source lines, so a text ending in a line end, with its empty last line, gives two calls.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextPage,
    testing::Values(
        TextPageCase{"ThreeLinesWithDoubleSpaces", u"first\r\n  second\r\nthird",
                     u"<p>first\r\n<br />&nbsp;&nbsp;second\r\n<br />third</p>\r\n</body>\r\n</html>", 3},
        TextPageCase{"EndsWithCrLf", u"a\r\n", u"<p>a\r\n<br /></p>\r\n</body>\r\n</html>", 2},
        TextPageCase{"TwoCrLfInARow", u"a\r\n\r\nb", u"<p>a\r\n<br />\r\n<br />b</p>\r\n</body>\r\n</html>", 3},
        TextPageCase{"NoLineEnd", u"a < b & c", u"<p>a < b & c</p>\r\n</body>\r\n</html>", 1},
        TextPageCase{"LfOnly", u"one\ntwo\nthree", u"<p>one\r\n<br />two\r\n<br />three</p>\r\n</body>\r\n</html>", 3},
        TextPageCase{"EndsWithLf", u"a\n", u"<p>a\r\n<br /></p>\r\n</body>\r\n</html>", 2},
        TextPageCase{"TwoLfInARowMakeAnEmptyLine", u"a\n\nb", u"<p>a\r\n<br />\r\n<br />b</p>\r\n</body>\r\n</html>",
                     3},
        TextPageCase{"CrLfAndLfMixed", u"a\r\nb\nc", u"<p>a\r\n<br />b\r\n<br />c</p>\r\n</body>\r\n</html>", 3},
        TextPageCase{"LfCrBeginsTheNextLineWithCr", u"a\n\rb", u"<p>a\r\n<br />\rb</p>\r\n</body>\r\n</html>", 2},
        TextPageCase{"CrAloneIsText", u"a\rb", u"<p>a\rb</p>\r\n</body>\r\n</html>", 1},
        TextPageCase{"CrCrLfKeepsTheFirstCr", u"a\r\r\nb", u"<p>a\r\r\n<br />b</p>\r\n</body>\r\n</html>", 2},
        TextPageCase{"SpacesBeforeLf", u"a  \n  b", u"<p>a&nbsp;&nbsp;\r\n<br />&nbsp;&nbsp;b</p>\r\n</body>\r\n</html>",
                     2},
        TextPageCase{"EmptyText", u"", u"<p></p>\r\n</body>\r\n</html>", 1},
        TextPageCase{"RunsOfSpacesPairFromTheirFirst", u" a   b    c     ",
                     u"<p> a&nbsp;&nbsp; b&nbsp;&nbsp;&nbsp;&nbsp;c&nbsp;&nbsp;&nbsp;&nbsp; </p>\r\n</body>\r\n</html>", 1},
        TextPageCase{"LongLinesAroundSpacesAndBreaks",
                     u"0123456789abcdefghij  0123456789abcdefghij\r\n\n 0123456789abcdefghij\r",
                     u"<p>0123456789abcdefghij&nbsp;&nbsp;0123456789abcdefghij\r\n<br />\r\n<br /> "
                     u"0123456789abcdefghij\r</p>\r\n</body>\r\n</html>",
                     3}),
    test::CaseName());

TEST(TextPageTest, EmptyTextPageEqualsTheComposedPageOfAnEmptyText) {
  // The shortcut for an empty text must match what the full composer produces for it, an empty
  // <p></p> followed by the tail.
  EXPECT_EQ(ComposeEmptyTextPage(u"gb2312", u"e"), *ComposeTextPage(u"gb2312", u"e", u"", [] { return true; }));
}

TEST(TextPageTest, AStopAnswerLeavesWithoutAPageAndIsNotAskedAgain) {
  int calls = 0;
  // The hook answers true on call 1 and false on call 2; composing stops there with no page, and
  // the third line is never asked about.
  const auto page = ComposeTextPage(u"gb2312", u"t", u"1\r\n2\r\n3", [&] { return ++calls < 2; });
  EXPECT_FALSE(page.has_value());
  EXPECT_EQ(calls, 2);
}

TEST(TextPageTest, LineCursorFollowsTheLines) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  int32_t start = 0, pos = 0;
  const LineHook hook = [&] {
    seen.emplace_back(start, pos);
    return true;
  };
  ComposeTextPage(u"gb2312", u"t", u"ab\r\ncd\nef  g\nh", hook, &start, &pos);
  // At each hook the start of the line is known; the end is what the previous line found.
  // A CR LF counts from its CR, a lone LF from itself; a replaced pair counts as its ten more units.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {5, 3}, {8, 7}, {24, 23}}));
  // The last line has no line end, so the end position is left at 0 once composing is done.
  EXPECT_EQ(pos, 0);
}

}  // namespace
}  // namespace quill
