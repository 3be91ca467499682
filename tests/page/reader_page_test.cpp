/*
 * Checks the reader page: HeadingOf sorting lines into chapter, volume or plain text, the
 * paragraph rule turning each non-empty line into an escaped <p>, the contents list and navigation
 * bar built from ReaderPageInfo, the picture and contents pages in the same style, and
 * ReaderTextPage, which composes the page from pieces. ReaderTextPage is driven in a fixed order:
 * BeginScan, Scan over the whole text, EndScan, then Begin, Compose over the text again, and
 * Finish.
 */
#include "page/reader_page.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/text.h"
#include "support/case_name.h"

namespace quill {
namespace {

struct HeadingCase {
  const char* name;
  TextView line;
  HeadingLevel level;
};

class HeadingRule : public testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingRule, TellsTitlesFromProse) {
  // The first character is taken after ParagraphText has dropped the indent, as in the
  // ideographic-space case, so the check sees 第 rather than a space.
  EXPECT_EQ(HeadingOf(GetParam().line), GetParam().level);
  // The quick look that passes over most lines never passes over a title.
  const TextView start = ParagraphText(GetParam().line);
  if (GetParam().level != HeadingLevel::None) {
    EXPECT_TRUE(MayBeginHeading(start.front()));
  }
}

constexpr HeadingLevel kNone = HeadingLevel::None, kChapter = HeadingLevel::Chapter,
                       kVolume = HeadingLevel::Volume;

// A title needs a number and a marker such as 章, 节, 集, 话 or 卷, or one of the fixed words; a marker
// that begins a longer word (部分, 节课, 集团, 回合), a sentence end, running prose or a very long line
// makes it prose. 卷 and 部 give Volume, the rest Chapter.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeadingRule,
    testing::Values(
        // Titles as downloaded novels write them.
        HeadingCase{"ClassicWithIdeographicSpace", u"第一回　宴桃园豪杰三结义　斩黄巾英雄首立功", kChapter},
        HeadingCase{"ArabicWithTitle", u"第12章 风起", kChapter},
        HeadingCase{"FullWidthDigits", u"第１２３章：归来", kChapter},
        HeadingCase{"BareNumberOnly", u"第一百零八章", kChapter},
        HeadingCase{"TitleJoinedWithoutSeparator", u"第三十章风云再起", kChapter},
        HeadingCase{"IndentedAndTrailingSpaces", u"　　第两千零一章 终局  ", kChapter},
        HeadingCase{"Section", u"第5节 夜谈", kChapter}, HeadingCase{"Episode", u"第〇集", kChapter},
        HeadingCase{"Story", u"第十话 约定", kChapter},
        HeadingCase{"TraditionalSection", u"第三節 歸途", kChapter},
        HeadingCase{"Volume", u"第一卷 潜龙在渊", kVolume}, HeadingCase{"Part", u"第二部 北上", kVolume},
        HeadingCase{"Prologue", u"序章", kChapter}, HeadingCase{"WedgeWithTitle", u"楔子 一场雨", kChapter},
        HeadingCase{"AfterwordWithColon", u"后记：写在最后", kChapter},
        HeadingCase{"ExtraRunsOn", u"番外一 小师妹", kChapter}, HeadingCase{"EndingAlone", u"尾声", kChapter},
        HeadingCase{"Lead", u"引子", kChapter}, HeadingCase{"Foreword", u"序言", kChapter},
        HeadingCase{"PrefaceWithTitle", u"前言 写给读者", kChapter},
        HeadingCase{"FinalChapterWithDot", u"终章·归来", kChapter},
        HeadingCase{"EnglishChapter", u"Chapter 12", kChapter},
        HeadingCase{"EnglishLowerCase", u"chapter 3", kChapter},
        HeadingCase{"EnglishChapterTitled", u"CHAPTER XII: The Storm", kChapter},
        // False friends and prose.
        HeadingCase{"PartOf", u"第三部分是总结", kNone}, HeadingCase{"ClassPeriod", u"第二节课是数学", kNone},
        HeadingCase{"ArmyGroup", u"第一集团军", kNone}, HeadingCase{"Round", u"第一回合他就输了", kNone},
        HeadingCase{"ProseStartingLikeATitle", u"第一章就写得很好，可惜后面不行", kNone},
        HeadingCase{"SentenceEnds", u"第二章 我们走吧。", kNone},
        HeadingCase{"NoMarker", u"第二天早上", kNone}, HeadingCase{"NoNumber", u"第章", kNone},
        HeadingCase{"MarkerAtTheEndOfNothing", u"第一", kNone},
        HeadingCase{"WordInProse", u"前言不搭后语", kNone},
        HeadingCase{"EnglishProse", u"Chapters are short", kNone},
        HeadingCase{"TooLong",
                    u"第一章 这个标题实在是太长了长得根本不像是一个章节的标题而像是一整段话的开头部分",
                    kNone},
        HeadingCase{"Empty", u"", kNone}, HeadingCase{"OnlySpaces", u"　　  ", kNone}),
    test::CaseName());

// The body of a reader page between its first heading and its end, for the
// paragraph rule's cases.
Text Body(TextView text) {
  const Text page = ComposeReaderPage({u"utf-8", u"t", false, {}, {}, {}}, text);
  // Seven is the length of "</h1>\r\n", so the body starts just after the page title; rfind takes
  // the last </body>.
  const size_t start = page.find(u"</h1>\r\n") + 7;
  return page.substr(start, page.rfind(u"</body>") - start);
}

struct ParagraphCase {
  const char* name;
  TextView text;
  TextView body;
};

class ParagraphRule : public testing::TestWithParam<ParagraphCase> {};

TEST_P(ParagraphRule, MakesEachNonEmptyLineAParagraph) {
  EXPECT_EQ(Body(GetParam().text), GetParam().body);
}

// Leading spaces, ideographic spaces and tabs are dropped but inner ones stay, and blank or
// space-only lines give no paragraph. Control characters and lone surrogates are removed while a
// full pair stays, so \x1B[0m leaves [0m and a line of only \x07 becomes empty and is skipped. A
// lone CR ends a line here, unlike on the plain text page, and a single heading gets its anchor c1
// but no contents list.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParagraphRule,
    testing::Values(
        ParagraphCase{"CrLfAndLf", u"一\r\n二\n三", u"<p>一</p>\r\n<p>二</p>\r\n<p>三</p>\r\n"},
        ParagraphCase{"IndentsDropped", u"　　天地玄黄\r\n  宇宙洪荒\r\n\t日月",
                      u"<p>天地玄黄</p>\r\n<p>宇宙洪荒</p>\r\n<p>日月</p>\r\n"},
        ParagraphCase{"BlankAndSpaceOnlyLinesMakeNone", u"\r\n\r\n一\r\n　　\r\n\r\n二\r\n",
                      u"<p>一</p>\r\n<p>二</p>\r\n"},
        ParagraphCase{"InnerSpacesKept", u"a  b　c", u"<p>a  b　c</p>\r\n"},
        ParagraphCase{"Escaped", u"a < b && c > d", u"<p>a &lt; b &amp;&amp; c &gt; d</p>\r\n"},
        ParagraphCase{"ControlsLeftOut", u"a\x01\x1B[0mb\x0C\r\n\x07", u"<p>a[0mb</p>\r\n"},
        ParagraphCase{"LoneSurrogatesLeftOut",
                      u"a\xD800"
                      u"b\xDC00"
                      u" \U0001F600",
                      u"<p>ab \U0001F600</p>\r\n"},
        ParagraphCase{"CrAloneEndsALine", u"一\r二", u"<p>一</p>\r\n<p>二</p>\r\n"},
        ParagraphCase{
            "LongLineStreamed",
            u"这是一段很长很长的文字，比任何标题都长得多，所以它一定是一个段落，而且里面有 <标记> & 符号。",
            u"<p>这是一段很长很长的文字，比任何标题都长得多，所以它一定是一个段落，而且里面有 &lt;标记&gt; "
            u"&amp; "
            u"符号。</p>\r\n"},
        ParagraphCase{"OneHeadingNoContents", u"第1章 开始\r\n正文",
                      u"<h2 id=\"c1\">第1章 开始</h2>\r\n<p>正文</p>\r\n"}),
    test::CaseName());

TEST(ReaderPage, ContentsListLinksEveryHeadingAndVolumesLeadChapters) {
  // The info fields, as these tests fill them, are charset, title, a flag that the expected
  // lang="zh-Hant" follows, then previous, next and contents pages.
  const Text page = ComposeReaderPage({u"gb2312", u"R&D", true, u"前 篇.html", {}, {}},
                                      u"第一卷 起\r\n第1章 甲\r\n正文\r\n第2章 乙\r\n");
  // The volume gets h2 and the chapters after it h3, marked sub in the list; anchors are numbered
  // c1, c2, c3 in heading order across both levels.
  for (const TextView part :
       {TextView(u"lang=\"zh-Hant\" xml:lang=\"zh-Hant\""), TextView(u"charset=gb2312\" />"),
        TextView(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />"),
        TextView(u"<meta name=\"color-scheme\" content=\"light dark\" />"),
        TextView(u"<title>R&amp;D</title>"),
        TextView(u"<ul class=\"toc\">\r\n<li><a href=\"#c1\">第一卷 起</a></li>\r\n<li class=\"sub\"><a "
                 u"href=\"#c2\">第1章 甲</a></li>\r\n<li class=\"sub\"><a href=\"#c3\">第2章 "
                 u"乙</a></li>\r\n</ul>"),
        TextView(u"<h2 id=\"c1\">第一卷 起</h2>\r\n<h3 id=\"c2\">第1章 甲</h3>\r\n<p>正文</p>\r\n<h3 "
                 u"id=\"c3\">")}) {
    EXPECT_NE(page.find(part), Text::npos) << ToUtf8(part);
  }
  // Only a previous page: no separator, no dead link, at the top and the bottom.
  const TextView nav =
      u"<div class=\"nav\"><a href=\"%E5%89%8D%20%E7%AF%87.html\" rel=\"prev\">上一篇</a></div>";
  EXPECT_NE(page.find(nav), Text::npos);
  // Different first and last positions show the bar appears twice, before the title and at the
  // end.
  EXPECT_NE(page.rfind(nav), page.find(nav));
  EXPECT_EQ(page.find(u"下一篇"), Text::npos);
}

TEST(ReaderPage, ContentsListIsCappedButEveryHeadingKeepsItsAnchor) {
  Text text;
  // Two headings more than kContentsCap: the list stops at the cap's link, yet the last heading
  // keeps its h2 anchor and the count text names the full total.
  for (size_t k = 1; k <= kContentsCap + 2; ++k) text += u"第" + Decimal(static_cast<long long>(k)) + u"章\n";
  const Text page = ComposeReaderPage({u"utf-8", u"t", false, {}, {}, {}}, text);
  const Text last = Decimal(static_cast<long long>(kContentsCap + 2));
  EXPECT_NE(page.find(u"<a href=\"#c" + Decimal(static_cast<long long>(kContentsCap)) + u"\">"), Text::npos);
  EXPECT_EQ(page.find(u"<a href=\"#c" + last + u"\">"), Text::npos);
  EXPECT_NE(page.find(u"<h2 id=\"c" + last + u"\">第" + last + u"章</h2>"), Text::npos);
  EXPECT_NE(page.find(u"共 " + last + u" 个"), Text::npos);
}

TEST(ReaderPage, PictureIsFittedNamedAndLinkedToItsNeighbours) {
  const Text page = ComposeReaderPicturePage({u"utf-8", u"图", false, {}, u"p 2.html", {}},
                                             u"\"图\" & \x01x.png", 800, 600);
  // The src is percent-encoded, \x01 included as %01, while alt and caption are escaped with the
  // control left out; a size of 0 x 0 gives an img with no size attributes, alt following src
  // directly.
  EXPECT_NE(page.find(u"<div class=\"picture\"><img src=\"%22%E5%9B%BE%22%20%26%20%01x.png\" width=\"800\" "
                      u"height=\"600\" alt=\"&quot;图&quot; &amp; x.png\" /></div>\r\n<p "
                      u"class=\"caption\">&quot;图&quot; "
                      u"&amp; x.png</p>"),
            Text::npos)
      << ToUtf8(page);
  EXPECT_NE(page.find(u".picture img { max-width: 100%; height: auto; }"), Text::npos);
  EXPECT_NE(page.find(u"<a href=\"p%202.html\" rel=\"next\">下一篇</a>"), Text::npos);
  // A size the probe did not find is left to the browser.
  EXPECT_NE(ComposeReaderPicturePage({u"utf-8", u"t", false, {}, {}, {}}, u"t.gif", 0, 0)
                .find(u"<img src=\"t.gif\" alt="),
            Text::npos);
}

struct NavigationCase {
  const char* name;
  ReaderPageInfo info;
  Text bar;  // empty for none
};

class NavigationBar : public testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationBar, LinksOnlyThePagesThereAreAtTopAndBottom) {
  const Text page = ComposeReaderPage(GetParam().info, u"正文");
  const Text& bar = GetParam().bar;
  if (bar.empty()) {
    EXPECT_EQ(page.find(u"class=\"nav\""), Text::npos);
    return;
  }
  // The bar must sit right after <body> and before the title, and again right before </body>, its
  // links in the order previous, contents, next, joined by " · ".
  const Text div = u"<div class=\"nav\">" + bar + u"</div>\r\n";
  EXPECT_TRUE(page.find(u"<body>\r\n" + div + u"<h1>") != Text::npos) << ToUtf8(page);
  EXPECT_TRUE(page.ends_with(div + u"</body>\r\n</html>\r\n")) << ToUtf8(page);
}

constexpr TextView kPrevious = u"<a href=\"a.html\" rel=\"prev\">上一篇</a>";
constexpr TextView kContents = u"<a href=\"index-1.html\" rel=\"contents\">目录</a>";
constexpr TextView kNext = u"<a href=\"c%20d.html\" rel=\"next\">下一篇</a>";

INSTANTIATE_TEST_SUITE_P(
    Links, NavigationBar,
    testing::Values(NavigationCase{"All",
                                   {u"utf-8", u"t", false, u"a.html", u"c d.html", u"index-1.html"},
                                   Text(kPrevious) + u" · " + Text(kContents) + u" · " + Text(kNext)},
                    NavigationCase{"NoPrevious",
                                   {u"utf-8", u"t", false, {}, u"c d.html", u"index-1.html"},
                                   Text(kContents) + u" · " + Text(kNext)},
                    NavigationCase{"NoNext",
                                   {u"utf-8", u"t", false, u"a.html", {}, u"index-1.html"},
                                   Text(kPrevious) + u" · " + Text(kContents)},
                    NavigationCase{
                        "OnlyContents", {u"utf-8", u"t", false, {}, {}, u"index-1.html"}, Text(kContents)},
                    NavigationCase{"NoContents",
                                   {u"utf-8", u"t", false, u"a.html", u"c d.html", {}},
                                   Text(kPrevious) + u" · " + Text(kNext)},
                    NavigationCase{"None", {u"utf-8", u"t", false, {}, {}, {}}, {}}),
    test::CaseName());

TEST(ReaderContentsPage, ListsEachEntryEscapedInTheReaderStyle) {
  const std::vector<IndexEntry> entries{
      {IndexEntry::Kind::Folder, u"第2卷", u"第2卷/index.html", u"", 0, 0},
      {IndexEntry::Kind::TextFile, u"R&D \"1\"\x01", u"R&D \"1\"\x01.html", u"", 0, 0},
      {IndexEntry::Kind::Picture, u"p", u"p.html", u"p.png", 320, 160},
  };
  const Text page = ComposeReaderContentsPage(u"utf-8", u"<书>", entries);
  const Text text = ComposeReaderPage({u"utf-8", u"<书>", false, {}, {}, {}}, u"");
  // The text page's head and style sheet, word for word.
  EXPECT_EQ(page.substr(0, page.find(u"<body>")), text.substr(0, text.find(u"<body>")));
  // Names are escaped with control characters dropped while the link keeps them percent-encoded;
  // the 320 x 160 picture is fitted to 160 x 80 as on the index page.
  EXPECT_TRUE(
      page.ends_with(u"<body>\r\n<h1>&lt;书&gt;</h1>\r\n<ul class=\"toc\">\r\n"
                     u"<li><a href=\"%E7%AC%AC2%E5%8D%B7/index.html\">第2卷/</a></li>\r\n"
                     u"<li><a href=\"R%26D%20%221%22%01.html\">R&amp;D &quot;1&quot;</a></li>\r\n"
                     u"<li><a href=\"p.html\"><img src=\"p.png\" width=\"160\" height=\"80\" alt=\"p\" /><br "
                     u"/>p</a></li>\r\n"
                     u"</ul>\r\n</body>\r\n</html>\r\n"))
      << ToUtf8(page);
}

// Pieces cut anywhere, inside a character too, give the page of the whole
// text, in either encoding.
TEST(ReaderPage, PiecesOfAnySizeGiveTheSamePage) {
  // The indent, a 60-character line, markup characters, a character beyond U+FFFF and a blank line
  // give the composer headings, escaping, a surrogate pair and a skipped line to handle.
  const Text text = u"　　第1章 开始\r\n" + Text(60, u'长') + u"<&>\U0001F600\r\n\r\n第2章\n尾";
  const ReaderPageInfo info{u"utf-8", u"t", false, {}, u"下.html", u"index.html"};
  std::string utf8;
  AppendPageBytes(utf8, text);
  // Scanning always reads the UTF-8 bytes; only the bytes given to Compose take the chosen form.
  for (const PageBytes form : {PageBytes::Utf8, PageBytes::CodePage}) {
    std::string bytes = utf8;
    if (form == PageBytes::CodePage) {
      // The code page's form: the character beyond U+FFFF as the mark of a lost pair.
      bytes = TextToAnsi(text);
      // Only the first '?' in the code-page bytes is swapped, and Lost() below must then count
      // exactly one.
      bytes.replace(bytes.find('?'), 1, "\xFF\xD8\x00\xFF\xDC\x00", 6);
    }
    std::string whole;
    // Piece sizes 1, 2 and 3 split multibyte characters, 7 and 40 cut through lines and markup,
    // and 1000 takes the whole text at once.
    for (size_t piece : {1, 2, 3, 7, 40, 1000}) {
      ReaderTextPage composer;
      composer.BeginScan();
      // Scan sees every piece before Begin writes the start of the page, which in a page with
      // headings holds the contents list.
      for (size_t k = 0; k < utf8.size(); k += piece) composer.Scan(std::string_view(utf8).substr(k, piece));
      composer.EndScan();
      std::string page(composer.Begin(info, form));
      for (size_t k = 0; k < bytes.size(); k += piece)
        page += composer.Compose(std::string_view(bytes).substr(k, piece));
      page += composer.Finish();
      // The page from the first piece size becomes the reference that every other size must equal.
      if (whole.empty()) whole = page;
      EXPECT_EQ(page, whole) << piece;
      EXPECT_EQ(composer.Lost(), form == PageBytes::CodePage ? 1u : 0u);
    }
    const Text expected = ComposeReaderPage(info, text);
    // The pieced result must also equal ComposeReaderPage on the whole text, converted to UTF-8 or
    // by TextToAnsi to match the form.
    EXPECT_EQ(whole, form == PageBytes::Utf8 ? ToUtf8(expected) : TextToAnsi(expected));
  }
}

}  // namespace
}  // namespace quill
