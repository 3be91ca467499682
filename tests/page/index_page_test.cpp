/*
 * Checks the index page's pieces: FitPreview shrinking a picture's size into a 160-pixel box with
 * its proportions kept, EscapeMarkup and PercentEncode preparing shown names and link addresses,
 * and ComposeIndexPage joining them into one list item per entry after the XHTML head.
 */
#include "page/index_page.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace quill {
namespace {

struct FitCase {
  const char* name;
  int32_t width, height;
  PreviewSize fitted;
};

class FitPreviewTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitPreviewTest, KeepsTheProportionsInsideTheBox) {
  EXPECT_EQ(FitPreview(GetParam().width, GetParam().height), GetParam().fitted);
}

// Wide: 300 x 200 scaled by 160/300 gives 160 x 106.7, rounded to 107; the thin line's height of
// 0.016 is kept at one pixel, and a zero on either side gives 0 x 0 rather than a guess.
INSTANTIATE_TEST_SUITE_P(Table, FitPreviewTest,
                         testing::Values(FitCase{"SmallStaysAsItIs", 40, 30, {40, 30}},
                                         FitCase{"ExactlyTheBox", 160, 160, {160, 160}},
                                         FitCase{"Wide", 300, 200, {160, 107}},
                                         FitCase{"Tall", 200, 300, {107, 160}},
                                         FitCase{"ThinLineKeepsOnePixel", 10000, 1, {160, 1}},
                                         FitCase{"Largest", 65535, 65535, {160, 160}},
                                         FitCase{"UnknownSize", 0, 0, {0, 0}},
                                         FitCase{"OneSideUnknown", 300, 0, {0, 0}}),
                         test::CaseName());

TEST(IndexPageTest, EscapesNamesAndPercentEncodesLinks) {
  EXPECT_EQ(EscapeMarkup(u"R&D \"q\" <1>'"), u"R&amp;D &quot;q&quot; &lt;1&gt;'");
  // Letters, digits and -._~ pass unchanged and '/' is kept so folders still link, while space, %,
  // # and ? are escaped and each Chinese character becomes three escaped bytes.
  EXPECT_EQ(PercentEncode(u"第2章/a b%#?.html"), u"%E7%AC%AC2%E7%AB%A0/a%20b%25%23%3F.html");
  EXPECT_EQ(PercentEncode(u"Az09-._~"), u"Az09-._~");
  // A link is an address: "\\" is no separator there, even where the system
  // takes it for one.
  EXPECT_EQ(PercentEncode(u"a\\b.html"), u"a%5Cb.html");
}

TEST(IndexPageTest, ListsEachEntryAsALink) {
  const std::vector<IndexEntry> entries{
      {IndexEntry::Kind::Folder, u"sub", u"sub/index.html", u"", 0, 0},
      {IndexEntry::Kind::TextFile, u"a&b", u"a&b.html", u"", 0, 0},
      {IndexEntry::Kind::Picture, u"p", u"p.html", u"p.png", 320, 160},
      {IndexEntry::Kind::Picture, u"q", u"q.html", u"q.bmp", 0, 0},
  };
  const Text page = ComposeIndexPage(u"utf-8", u"<docs>", entries);
  // A folder is shown with a trailing '/'; the 320 x 160 picture is fitted to 160 x 80, and q,
  // whose size is unknown, gets a width of 160 and no height.
  const Text body = u"<title>&lt;docs&gt;</title>\r\n</head>\r\n\r\n<body>\r\n<h1>&lt;docs&gt;</h1>\r\n<ul>\r\n"
                    u"<li><a href=\"sub/index.html\">sub/</a></li>\r\n"
                    u"<li><a href=\"a%26b.html\">a&amp;b</a></li>\r\n"
                    u"<li><a href=\"p.html\"><img src=\"p.png\" width=\"160\" height=\"80\" alt=\"p\" /><br />p</a></li>\r\n"
                    u"<li><a href=\"q.html\"><img src=\"q.bmp\" width=\"160\" alt=\"q\" /><br />q</a></li>\r\n"
                    u"</ul>\r\n</body>\r\n</html>\r\n";
  EXPECT_TRUE(page.ends_with(body)) << ToUtf8(page);
  EXPECT_TRUE(page.starts_with(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
}

}  // namespace
}  // namespace quill
