#include "codec/text_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/encode.h"
#include "page/page.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "chinese_samples.h"
#include "text_page_fixture.h"

namespace quill {
namespace {

using namespace std::string_literals;
using test::ErrorOf;
using test::Cursor;
using test::kMiB;
using test::Repeat;
using test::TextPageTest;
using test::Whole;
using test::WholePage;

// ---------------------------------------------------------------------------
// Whatever the size of the pieces, the page is the page of the whole text.
// Pieces of every size from four bytes (the longest mark) up cut each byte
// sequence of these texts at each of its positions.
struct EdgeCase {
  const char* name;
  std::string text;
};

class PieceEdge : public TextPageTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(PieceEdge, EveryPieceSizeGivesThePageOfTheWholeText) {
  const std::string& text = GetParam().text;
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    const WholePage whole = Whole(text, encoding);
    for (size_t piece = 4; piece <= text.size() + 1; ++piece) {
      const TextPageResult r = Write(text, encoding, piece);
      ASSERT_EQ(r.kind, TextPageResult::Written);
      ASSERT_EQ(dir.Read("a.html"), whole.bytes) << "piece " << piece;
      EXPECT_EQ(r.bytes, static_cast<int64_t>(whole.bytes.size()));
      EXPECT_EQ(r.lost, whole.lost);
      EXPECT_EQ(r.form, whole.form);
      // A text read again through the code page has been through its first
      // lines once before.
      ASSERT_GE(cursors.size(), whole.cursors.size());
      EXPECT_TRUE(std::equal(whole.cursors.rbegin(), whole.cursors.rend(), cursors.rbegin())) << "piece " << piece;
      EXPECT_EQ(pos, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PieceEdge,
    testing::Values(
        EdgeCase{"LineEnds", "line one\r\nline two\nthree\r\n\r\nfour\n\rfive\r\rsix\r\r\n\r"},
        EdgeCase{"PairsOfSpaces", "a  b   c    d     \r\n  x  \n   y \r\n z   "},
        EdgeCase{"AsciiAlone", "plain ASCII, read the same either way\r\n"},
        EdgeCase{"MarklessUtf8", "abcd中文 x  y\xF0\x9F\x98\x80\r\n€ é\n中  文"},
        EdgeCase{"MarklessGbk", "abcd\xD6\xD0\xCE\xC4 x  \r\n\x80\xFF\x81\x41\x81\r\n\xB1\xBE\xD6"},
        EdgeCase{"Utf8ThenGbkAtTheEnd", "abcd中文\r\nline two\r\n\xD6\xD0"},
        EdgeCase{"MarkedUtf8",
                 "\xEF\xBB\xBF" "ab中\xF0\x9F\x98\x80  c\r\nd\x80\xBF\xE4\x41\x42 \xC0\x80\r\n\xE4\xB8"},
        // The lenient reading keeps what the page's rules act on, however it
        // was written: an overlong LF ends a line, an overlong space pairs,
        // before or after a plain one, inside a run of plain text too.
        EdgeCase{"MarkedUtf8Overlong",
                 "\xEF\xBB\xBF" "ab\xC0\x8A" "c\xC0\xA0 d\xC0\x8D\ne\r\xE0\x80\x8A f \xF8\x80\x9F\x98\x80"
                 "g \xC0\xA0h 0123456789abcdefghij \xE0\x80\xA0k"},
        // Surrogates written as UTF-8: two halves make one character.
        EdgeCase{"MarkedUtf8Surrogates", "\xEF\xBB\xBF" "a\xED\xA0\xBD\xED\xB8\x80" "b\xED\xA0\x80 c\xED\xB0\x80\r\n"
                                         "\xED\xA0\xBD\xF0\x9F\x98\x80\xED\xA0\xBD"},
        EdgeCase{"Utf16Le", "\xFF\xFE" "a\0b\0\r\0\n\0 \0 \0-\x4E=\xD8\x00\xDE \0\x3D\xD8\n\0\x00\xDCz\0\x3D"s},
        EdgeCase{"Utf16Be", "\xFE\xFF" "\0a\0b\0\r\0\n\0 \0 \x4E-\xD8=\xDE\x00\0 \xD8\x3D\0\n\xDC\x00\0z\xD8\x3D\0"s},
        EdgeCase{"MarkAlone", "\xEF\xBB\xBF"},
        // Without a mark: Big5 (with a pair that stands for two code points
        // and one beyond the basic plane), GB18030's four-byte sequences
        // (whole, broken and cut by the end), UTF-16 with an odd last byte.
        EdgeCase{"MarklessBig5", test::kBig5Poem + "\r\n  \x88\x62 x\xC8\xA4\n" + test::kBig5Poem},
        EdgeCase{"Gb18030FourByte", test::kGbPoem + "\x81\x39\xEE\x39\x95\x34\xB2\x35 \n\x94\x39\xFC\x36"
                                    "\x81\x30\xFF\x30  \x81\x30\x81"},
        EdgeCase{"MarklessUtf16Le", test::kUtf16LePoem + "\r\0\n\0 \0 \0a\0\x42\xD8\xB7\xDF\x30"s},
        EdgeCase{"OneByte", "A"},
        EdgeCase{"OneHighByte", "\xA4"},
        EdgeCase{"EmptyFile", ""}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Pages of several pieces.

TEST_F(TextPageTest, ATextThatIsNotUtf8AfterAllIsReadAgainThroughTheCodePage) {
  // Valid UTF-8 for three mebibytes, in lines of 64 KiB, then GBK: by then
  // the first pieces are in the page's file, open under the next number.
  const std::string utf8Line = Repeat("UTF-8 中文 text  ", 64 * 1024 - 2) + "\r\n";
  const std::string text = Repeat(utf8Line, 3 * kMiB) + "\xD6\xD0\xCE\xC4\r\n";
  bool fileWhileUtf8 = false;
  hook = [&](int) {
    fileWhileUtf8 |= files.IsOpen(2);
    return true;
  };
  const TextPageResult r = Write(text, PageEncoding::Utf8);
  EXPECT_TRUE(fileWhileUtf8);
  EXPECT_EQ(r.form, TextForm::Gb18030);
  EXPECT_TRUE(dir.Read("a.html") == Whole(text, PageEncoding::Utf8).bytes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
}

// Big5 after 64 KiB of ASCII: detection looks past it, in pieces smaller
// than its window too.
TEST_F(TextPageTest, Big5AfterLongAsciiIsStillBig5) {
  const std::string text = Repeat("plain ASCII line\r\n", 64 * 1024) + test::kBig5Poem + "\r\n";
  for (const size_t piece : {size_t{4096}, kTextPiece}) {
    const TextPageResult r = Write(text, PageEncoding::Utf8, piece);
    EXPECT_EQ(r.form, TextForm::Big5);
    EXPECT_EQ(r.choice, FormChoice::Detection);
    EXPECT_TRUE(dir.Read("a.html") == Whole(text, PageEncoding::Utf8).bytes);
  }
}

// Big5 as far as detection looks, then a pair Big5 lacks: the page starts
// again in the GB family.
TEST_F(TextPageTest, ATextThatIsNotBig5AfterAllIsReadAgainAsGb) {
  const std::string text = Repeat(test::kBig5Poem + "\r\n", 2 * kMiB) + "\xD6\xD0\x81\x40\r\n";
  const TextPageResult r = Write(text, PageEncoding::Gb2312);
  EXPECT_EQ(r.form, TextForm::Gb18030);
  const WholePage whole = Whole(text, PageEncoding::Gb2312);
  EXPECT_TRUE(dir.Read("a.html") == whole.bytes);
  EXPECT_EQ(r.lost, whole.lost);
}

// A reading the user named holds, bytes it lacks written as "?".
TEST_F(TextPageTest, ANamedReadingHolds) {
  const std::string text = test::kGbPoem + "\r\n\x81\x40 \xE4\xB8\xAD";
  for (const Reading reading : {Reading::Big5, Reading::Utf8, Reading::Utf16Be}) {
    named = reading;
    for (const size_t piece : {size_t{5}, kTextPiece}) {
      const TextPageResult r = Write(text, PageEncoding::Utf8, piece);
      EXPECT_EQ(r.choice, FormChoice::Named);
      EXPECT_TRUE(dir.Read("a.html") == Whole(text, PageEncoding::Utf8, {}, reading).bytes)
          << static_cast<int>(reading) << " piece " << piece;
    }
  }
}

// The options switched while a long text was composed: the page is wholly
// in the encoding they show at its end, however often they changed, even
// while it was composed afresh. Its head names the charset the run began
// with.
struct SwitchCase {
  const char* name;
  // At hook calls counted over every pass; from 0 down, counted back from
  // the first pass's last.
  std::vector<std::pair<int, PageEncoding>> switches;
  PageEncoding last;
};

class EncodingSwitch : public TextPageTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(EncodingSwitch, ThePageIsWhollyInTheEncodingShownAtItsEnd) {
  const std::string text = Repeat("第一行  中文 text\r\n", 3 * kMiB);
  const int perPass = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  PageEncoding shown = PageEncoding::Gb2312;
  hook = [&](int call) {
    for (const auto& [at, encoding] : GetParam().switches) {
      if (call == (at > 0 ? at : perPass + at)) shown = encoding;
    }
    return true;
  };
  encodingNow = [&] { return shown; };
  dir.Write("a.html", "old");
  const TextPageResult r = Write(text, PageEncoding::Gb2312);
  EXPECT_TRUE(dir.Read("a.html") == Whole(text, GetParam().last, u"gb2312").bytes);
  EXPECT_EQ(r.bytes, static_cast<int64_t>(dir.Read("a.html").size()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, EncodingSwitch,
    testing::Values(SwitchCase{"AtTheFirstLine", {{1, PageEncoding::Utf8}}, PageEncoding::Utf8},
                    SwitchCase{"ThereAndBackNearTheEnd",
                               {{-3, PageEncoding::Utf8}, {-2, PageEncoding::Gb2312}, {-1, PageEncoding::Utf8}},
                               PageEncoding::Utf8},
                    SwitchCase{"AgainWhileComposedAfresh",
                               {{30000, PageEncoding::Utf8}, {150000, PageEncoding::Gb2312}},
                               PageEncoding::Gb2312}),
    test::CaseName());

TEST_F(TextPageTest, NoEncodingChosenAtTheEndWritesNothing) {
  dir.Write("a.html", "old");
  encodingNow = [] { return PageEncoding::NotChosen; };
  const TextPageResult r = Write(Repeat("x\r\n", 3 * kMiB), PageEncoding::NotChosen);
  EXPECT_EQ(r.kind, TextPageResult::Written);
  EXPECT_FALSE(r.bytes.has_value());
  EXPECT_EQ(dir.Read("a.html"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
}

// A stop and an error, each after pieces were written: the former page
// stays whole, no temporary file is left and no number is open. (A full
// disk: text_page_posix_test.cpp.)
struct EndCase {
  const char* name;
  std::string tail;  // after three mebibytes of text
  int stopAt;        // the hook's call that answers stop, 0 for none
  int error;         // the error raised, 0 for none
};

class EarlyEnd : public TextPageTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EarlyEnd, LeavesTheFormerPage) {
  const EndCase& c = GetParam();
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    dir.Write("a.txt", "\xEF\xBB\xBF" + Repeat("line  中文\r\n", 3 * kMiB) + c.tail);
    dir.Write("a.html", "old");
    if (c.stopAt != 0) hook = [&](int line) { return line < c.stopAt; };
    TextPageResult r;
    EXPECT_EQ(ErrorOf([&] { r = Write(std::nullopt, encoding); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(r.kind, TextPageResult::Stopped);
    }
    EXPECT_EQ(dir.Read("a.html"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
    EXPECT_EQ(files.FreeFile(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EarlyEnd,
    testing::Values(EndCase{"Stop", "", 200000, 0},
                    EndCase{"ValueAboveTheLastCharacter", "ok\xF4\x90\x80\x80", 0, err::kInvalidCall}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Written over a page that already holds it: the page is kept as it is.
// Changed by someone else while the text is composed: whatever stands at the
// path afterwards is one whole page, never a mix of two.

struct FormerPageCase {
  const char* name;
  size_t piece;        // the page is written in pieces of this size
  bool changedBefore;  // the former page is changed (a byte of its start) while the text is composed
  bool kept;
};

class FormerPage : public TextPageTest, public testing::WithParamInterface<FormerPageCase> {};

TEST_P(FormerPage, IsKeptWhenItHoldsThePageAndNeverMixed) {
  const FormerPageCase& c = GetParam();
  const std::string text = Repeat("line  中文\r\n", 100000);
  ASSERT_EQ(Write(text, PageEncoding::Utf8).kind, TextPageResult::Written);
  const std::string page = dir.Read("a.html");
  // One piece, or many.
  ASSERT_TRUE(c.piece == kTextPiece ? page.size() < c.piece : page.size() > 16 * c.piece);
  if (c.changedBefore) {
    hook = [&](int line) {
      if (line == 2000) {
        // The system stamps a change in ticks of a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::fstream former(dir.Path() / "a.html", std::ios::in | std::ios::out | std::ios::binary);
        former.write("X", 1);
      }
      return true;
    };
  }
  const TextPageResult r = Write(std::nullopt, PageEncoding::Utf8, c.piece);
  ASSERT_EQ(r.kind, TextPageResult::Written);
  EXPECT_EQ(dir.Read("a.html"), page);
  EXPECT_EQ(files.KeptFormer(r.pageNo), c.kept);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormerPage,
    testing::Values(FormerPageCase{"SameAtOneGo", kTextPiece, false, true},
                    FormerPageCase{"SameInPieces", 1024, false, true},
                    FormerPageCase{"ChangedBeforeWrittenAtOneGo", kTextPiece, true, false},
                    FormerPageCase{"ChangedWhileWrittenInPieces", 1024, true, false}),
    test::CaseName());

// ---------------------------------------------------------------------------
// What is not a page.

TEST_F(TextPageTest, AUtf32TextIsRefusedBeforeAnythingIsWritten) {
  dir.Write("a.html", "old");
  for (const std::string& text : {"\xFF\xFE\0\0a\0\0\0"s, "\0\0\xFE\xFF"s}) {
    EXPECT_EQ(Write(text, PageEncoding::Utf8).kind, TextPageResult::Refused);
    EXPECT_TRUE(cursors.empty());
    EXPECT_EQ(dir.Read("a.html"), "old");
  }
}

TEST_F(TextPageTest, AnEmptyFileHasNoLine) {
  const TextPageResult r = Write("", PageEncoding::Utf8);
  EXPECT_EQ(dir.Read("a.html"), EncodeUtf8Page(ComposeEmptyTextPage(u"utf-8", u"a")).View());
  EXPECT_TRUE(cursors.empty());
  EXPECT_EQ(r.form, TextForm::None);
}

TEST_F(TextPageTest, AMissingTextIsFileNotFound) {
  EXPECT_EQ(ErrorOf([&] { Write(std::nullopt, PageEncoding::Utf8); }), err::kFileNotFound);
}

TEST_F(TextPageTest, TextBeyondA32BitCountIsOutOfMemoryAndNotRead) {
  dir.Write("a.txt", "");
  // Sparse where the file system allows (no disk space is used), and never
  // written in any case.
  std::filesystem::resize_file(dir.Path() / "a.txt", 3ULL << 30);
  EXPECT_EQ(ErrorOf([&] { Write(std::nullopt, PageEncoding::Utf8); }), err::kOutOfMemory);
  EXPECT_FALSE(dir.Exists("a.html"));
}

// The buffers are kept from text to text: nothing of a longer text before
// reaches a shorter one, nor of a text that failed or was stopped.
TEST_F(TextPageTest, NothingOfAnEarlierTextReachesTheNext) {
  const std::string shortText = "ab\xD6";
  const std::string expected = Whole(shortText, PageEncoding::Gb2312).bytes;
  const auto writeShort = [&] {
    hook = nullptr;
    Write(shortText, PageEncoding::Gb2312);
    EXPECT_EQ(dir.Read("a.html"), expected);
  };
  Write(Repeat("\xD6\xD0", 2 * kMiB) + "\xD6", PageEncoding::Gb2312);
  writeShort();
  EXPECT_EQ(ErrorOf([&] { Write("\xEF\xBB\xBF" + Repeat("\xE4\xB8\xAD", kMiB) + "\xF4\x90\x80\x80", PageEncoding::Gb2312); }),
            err::kInvalidCall);
  writeShort();
  hook = [](int line) { return line < 3; };
  Write(Repeat("\xD6\xD0\r\n", kMiB), PageEncoding::Gb2312);
  writeShort();
}

}  // namespace
}  // namespace quill
