/*
 * Checks WritePage and WriteFile, which turn a page of Text into bytes on disk, either UTF-8
 * behind the three-byte mark EF BB BF or GB2312 with "?" for any character it lacks. A table of
 * single characters pins the exact bytes in both encodings, while the WritePageTest cases cover
 * overwriting, the NotChosen choice, a path that cannot be opened, surrogate pairs at piece edges
 * and long pages read back through DecodeTextBytes. Every case must leave its file number closed,
 * which each fixture's TearDown checks after the test body.
 */
#include "codec/write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "codec/decode.h"
#include "support/error_of.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "write_page_fixture.h"

namespace quill {
namespace {

using namespace std::string_literals;
using test::ErrorOf;
using test::WritePageTest;

// The utf8 bytes leave out the mark, which InBothEncodings adds, so the Empty case expects exactly
// the three mark bytes; gb2312 bytes never carry a mark.
struct EncodeCase {
  const char* name;
  Text page;
  std::string utf8;  // after the mark
  std::string gb2312;
};

// Both writes use file number 1, so TearDown finding it open means one of the two WritePage calls
// did not close it.
class PageBytes : public testing::TestWithParam<EncodeCase> {
 protected:
  void TearDown() override { EXPECT_FALSE(FileTable::Instance().IsOpen(1)); }
  test::TempDir dir;
};

TEST_P(PageBytes, InBothEncodings) {
  const EncodeCase& c = GetParam();
  WritePage(dir.TextOf("u.html"), 1, c.page, PageEncoding::Utf8);
  WritePage(dir.TextOf("g.html"), 1, c.page, PageEncoding::Gb2312);
  EXPECT_EQ(dir.Read("u.html"), "\xEF\xBB\xBF" + c.utf8);
  EXPECT_EQ(dir.Read("g.html"), c.gb2312);
}

// UTF-8 pages hold the standard form of every character; GB2312 pages what
// code page 936 has, "?" for the rest, and nothing after the page.
INSTANTIATE_TEST_SUITE_P(
    Characters, PageBytes,
    testing::Values(EncodeCase{"Empty", u"", "", ""}, EncodeCase{"Ascii", u"A", "A", "A"},
                    EncodeCase{"ChineseAndAscii", u"中A\r\n", "\xE4\xB8\xAD\x41\r\n", "\xD6\xD0\x41\r\n"},
                    EncodeCase{"Nul", Text(1, u'\0'), "\x00"s, "\x00"s},
                    EncodeCase{"AccentedLetter", u"é", "\xC3\xA9", "\xA8\xA6"},
                    EncodeCase{"Greek", u"α", "\xCE\xB1", "\xA6\xC1"},
                    EncodeCase{"Cyrillic", u"Ж", "\xD0\x96", "\xA7\xA8"},
                    EncodeCase{"EuroSign", u"€", "\xE2\x82\xAC", "\x80"},
                    EncodeCase{"LastTwoByteAndFirstThreeByte", u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", "??"},
                    EncodeCase{"Korean", u"한", "\xED\x95\x9C", "?"},
                    EncodeCase{"Emoji", u"\U0001F600!", "\xF0\x9F\x98\x80!", "?!"},
                    EncodeCase{"LoneSurrogates", Text{u'\xD800', u'A', u'\xDC00'},
                               "\xEF\xBF\xBD"
                               "A\xEF\xBF\xBD",
                               "?A?"},
                    EncodeCase{"LastUnit", u"\uFFFF", "\xEF\xBF\xBF", "?"}),
    test::CaseName());

// The 5000 bytes already there are far longer than the new page, so any old tail left past the new
// bytes would fail the first check; the second write must give the same bytes again.
TEST_F(WritePageTest, OverwritingLeavesExactlyTheNewPage) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    dir.Write("p.html", std::string(5000, 'x'));
    const std::string once = Written(u"<p>新</p>", encoding);
    EXPECT_EQ(once, encoding == PageEncoding::Utf8 ? "\xEF\xBB\xBF<p>\xE6\x96\xB0</p>" : "<p>\xD0\xC2</p>");
    EXPECT_EQ(Written(u"<p>新</p>", encoding), once);
  }
}

// With NotChosen a missing page is not created, and an existing one keeps its "old" bytes.
TEST_F(WritePageTest, NotChosenCreatesAndChangesNothing) {
  WritePage(dir.TextOf("new.html"), kNo, u"page", PageEncoding::NotChosen);
  EXPECT_FALSE(dir.Exists("new.html"));
  dir.Write("p.html", "old");
  EXPECT_EQ(Written(u"page", PageEncoding::NotChosen), "old");
}

// A missing middle folder is reported as err::kPathNotFound, and TearDown then checks that kNo was
// not left open.
TEST_F(WritePageTest, AnUnopenablePathIsReportedWithNothingOpen) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    EXPECT_EQ(ErrorOf([&] { WritePage(dir.TextOf("no/such/p.html"), kNo, u"x", encoding); }),
              err::kPathNotFound);
  }
}

// With before = 32767 the high surrogate is unit 32767 and the low one unit 32768; GB2312 must
// give one "?" for the pair, not two, and UTF-8 the single four-byte form.
TEST_F(WritePageTest, ASurrogatePairAtTheEdgeOfAPieceIsOneCharacter) {
  // Long pages are converted piece by piece; the pair straddles the first edge.
  for (size_t before : {size_t{32767}, size_t{65535}, size_t{131071}, size_t{131072}}) {
    const Text page = Text(before, u'a') + u"\U0001F600b";
    EXPECT_EQ(Written(page, PageEncoding::Gb2312), std::string(before, 'a') + "?b") << before;
    EXPECT_EQ(Written(page, PageEncoding::Utf8), "\xEF\xBB\xBF" + std::string(before, 'a') + "\xF0\x9F\x98\x80" + "b")
        << before;
  }
}

TEST_F(WritePageTest, LongPagesReadBackAsWritten) {
  Text page;
  // Every character here has a GB2312 form, which is why both encodings must decode back to
  // exactly this text.
  for (int i = 0; i < 3000; ++i) page += u"第" + Decimal(i) + u"行 mixed 中文 and ASCII text\r\n";
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    std::string bytes = Written(page, encoding);
    EXPECT_EQ(DecodeTextBytes(std::span<char>(bytes.data(), bytes.size())).text, page);
  }
  // The emoji round-trips only in UTF-8; in GB2312 it would come back as "?".
  std::string bytes = Written(page + u"\U0001F600", PageEncoding::Utf8);
  EXPECT_EQ(DecodeTextBytes(std::span<char>(bytes.data(), bytes.size())).text, page + u"\U0001F600");
}

// WriteFile puts the mark and the page into file number 2, then closes every open file, including
// number 4 that was opened only for reading another file.
TEST(WriteFileTest, WritesTheMarkAndThePageThenClosesEveryFile) {
  FileTable& files = FileTable::Instance();
  test::TempDir dir;
  dir.Write("other.txt", "x");
  files.Open(2, dir.TextOf("p.html"), OpenMode::kBinaryWrite);
  files.Open(4, dir.TextOf("other.txt"), OpenMode::kBinaryRead);
  WriteFile(2, u"中");
  EXPECT_FALSE(files.IsOpen(2));
  EXPECT_FALSE(files.IsOpen(4));
  EXPECT_EQ(dir.Read("p.html"), "\xEF\xBB\xBF\xE4\xB8\xAD");
}

}  // namespace
}  // namespace quill
