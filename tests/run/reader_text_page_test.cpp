// The reader page written piece by piece through the streamed text page:
// whatever the text's form and the piece size, the page that composing the
// whole decoded text makes; a stop in either pass leaves the former page.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codec/chinese_samples.h"
#include "codec/text_page_fixture.h"
#include "page/reader_page.h"
#include "run/reader_composer.h"
#include "support/case_name.h"

namespace quill {
namespace {

using test::kMiB;
using test::Repeat;

const ReaderPageInfo kInfo{u"utf-8", u"a", false, u"前.html", u"后.html", u"index.html"};

// The reader page of the whole decoded text, in `encoding`.
std::string WholeReaderPage(std::string text, PageEncoding encoding) {
  const TextReadResult read = DecodeTextBytes(std::span<char>(text.data(), text.size()));
  ReaderPageInfo info = kInfo;
  info.traditional = read.form == TextForm::Big5;
  const Text page = ComposeReaderPage(info, read.text);
  return encoding == PageEncoding::Utf8 ? std::string(EncodeUtf8Page(page).View()) : EncodeAnsiPage(page);
}

class ReaderTextPageTest : public test::TextPageTest {
 protected:
  TextPageResult WriteReader(const std::string& text, PageEncoding encoding, size_t piece = kTextPiece) {
    dir.Write("a.txt", text);
    ReaderComposer composer(kInfo);
    TextPageCalls calls{[this] { return hook ? hook(++calls_) : true; },
                        [&] { return encodingNow ? encodingNow() : encoding; }};
    calls.composer = &composer;
    return WriteTextPage(dir.TextOf("a.txt"), 1, dir.TextOf("a.html"), test::Parts(encoding), calls, piece);
  }
  int calls_ = 0;
};

// `text` as UTF-16LE after its mark.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

struct FormCase {
  const char* name;
  std::string text;
  TextForm form;
};

class ReaderForms : public ReaderTextPageTest, public testing::WithParamInterface<FormCase> {};

TEST_P(ReaderForms, EveryPieceSizeGivesThePageOfTheWholeText) {
  const FormCase& c = GetParam();
  for (const PageEncoding encoding : {PageEncoding::Utf8, PageEncoding::Gb2312}) {
    const std::string whole = WholeReaderPage(c.text, encoding);
    for (const size_t piece : {size_t{4}, size_t{5}, size_t{7}, size_t{64}, kTextPiece}) {
      const TextPageResult r = WriteReader(c.text, encoding, piece);
      ASSERT_EQ(r.kind, TextPageResult::Written);
      EXPECT_EQ(r.form, c.form);
      EXPECT_TRUE(dir.Read("a.html") == whole) << piece << "\n" << dir.Read("a.html");
      EXPECT_EQ(r.bytes, static_cast<int64_t>(whole.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReaderForms,
    testing::Values(
        // "第一章　开始" CR LF "　　天地玄黄 & <宇宙>" in code page 936.
        FormCase{
            "Gbk",
            "\xB5\xDA\xD2\xBB\xD5\xC2\xA1\xA1\xBF\xAA\xCA\xBC\r\n\xA1\xA1\xA1\xA1\xCC\xEC\xB5\xD8\xD0\xFE"
            "\xBB\xC6 & <\xD3\xEE\xD6\xE6>\r\n",
            TextForm::Gb18030},
        FormCase{"Utf8WithMark",
                 "\xEF\xBB\xBF第1章 甲\n\x01正文 \xF0\x9F\x98\x80 a&b\n\n第2章 乙\n" + Repeat("长", 90),
                 TextForm::Utf8Mark},
        FormCase{"Utf8ThatTurnsOutGbLate", Repeat("第1章 开始\n正文\n", 3000) + "\xB5\xDA",
                 TextForm::Gb18030},
        FormCase{"Big5", test::kBig5Poem + "\r\n  \xA7\xC9\xAB\x65", TextForm::Big5},
        FormCase{"Utf16LeWithMark",
                 std::string("\xFF\xFE"
                             "1\0\r\0\n\0<\0&\0\x00\xD8\x00\xDC",
                             16),
                 TextForm::Utf16Le},
        // What a GB2312 page lacks, in headings too: a title that ends in a
        // character beyond the code page stays a title, though its "?" would
        // end a sentence; a lost no-break space still separates and ends
        // nothing; a lost character whose bytes hold a CR or an LF ends no
        // line; a unit that no page holds still ends the indent.
        FormCase{
            "Utf16LeWhatPagesLackOrLeaveOut",
            Utf16Le(
                u"第1章 出发\U0001F600\r\n\uFFFE  正文\r\n序章\u00A0终\u0D0A\r\n\u0D0D一\r第3章 &<>\u00A0\n"
                u"第4章 " +
                std::u16string(40, u'长')),
            TextForm::Utf16Le},
        FormCase{"Utf8NonCharacters", "第1章\xEF\xBF\xBE开始\n\xEF\xBF\xBF  正文 \xF0\x9F\x98\x80\n",
                 TextForm::Utf8},
        // Line starts that a look at the first unit must get right, in code
        // page 936: an indent longer than a piece, a control before spaces,
        // bytes that are no character, a four-byte sequence (U+0080, then
        // U+FFFE, which no page holds), a lone CR, "Chapter", a line that
        // begins like a heading and runs on, and a last line with no end.
        FormCase{"GbLineStarts",
                 "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xB5\xDA\x31\xD5\xC2\x20\xBC\xD7\r\n"
                 "\x01  \xB5\xDA\x32\xD5\xC2\x20\xD2\xD2\n"
                 "\x80\xFF\xB5\n"
                 "\x81\x30\x81\x30\xB5\xDA\x33\xD5\xC2\r"
                 "\xC7\xB0\xD1\xD4\r\n"
                 "Chapter 7\n"
                 "\x84\x31\xA4\x38  \xB5\xDA\x34\xD5\xC2\n"
                 "\xB5\xDA" +
                     Repeat("\xB3\xA4", 100) + "\n\xBA\xF3\xBC\xC7",
                 TextForm::Gb18030},
        FormCase{"Empty", "", TextForm::None}),
    test::CaseName());

TEST_F(ReaderTextPageTest, AStopInEitherPassLeavesTheFormerPage) {
  const std::string text = Repeat("第1章 开始\r\n正文\r\n", kMiB);
  const int perPass = 2 * static_cast<int>(kMiB / std::string("第1章 开始\r\n正文\r\n").size()) + 1;
  for (const int stopAt : {2, perPass + 2}) {
    calls_ = 0;
    hook = [stopAt](int call) { return call < stopAt; };
    dir.Write("a.html", "old");
    EXPECT_EQ(WriteReader(text, PageEncoding::Utf8).kind, TextPageResult::Stopped);
    EXPECT_EQ(dir.Read("a.html"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
  }
}

TEST_F(ReaderTextPageTest, ThePageIsInTheEncodingShownAtItsEndAndCountsWhatGb2312Lost) {
  const std::string line = "第1章 한국어\n";
  const std::string text = "\xEF\xBB\xBF" + Repeat(line, 2 * kMiB);
  const int perPass = static_cast<int>(text.size() / line.size()) + 1;
  PageEncoding shown = PageEncoding::Utf8;
  // Switched while the second pass composes: that pass is composed again.
  hook = [&](int call) {
    if (call == perPass + 10) shown = PageEncoding::Gb2312;
    return true;
  };
  encodingNow = [&] { return shown; };
  const TextPageResult r = WriteReader(text, PageEncoding::Utf8);
  EXPECT_TRUE(dir.Read("a.html") == WholeReaderPage(text, PageEncoding::Gb2312));
  // Each heading's three Korean letters, and again in the contents list.
  EXPECT_EQ(r.lost, 3 * (text.size() / line.size() + kContentsCap));
}

}  // namespace
}  // namespace quill
