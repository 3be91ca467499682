#include "codec/text_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec/encode.h"
#include "page/page.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using namespace std::string_literals;
using test::ErrorOf;
using Cursor = std::pair<int32_t, int32_t>;  // the line cursor at a hook: start, end of the line before

constexpr size_t kMiB = size_t{1} << 20;

TextView Charset(PageEncoding encoding) { return encoding == PageEncoding::Utf8 ? u"utf-8" : u"gb2312"; }

TextPageParts Parts(PageEncoding encoding) {
  return {BeginTextPage(Charset(encoding), u"a"), Text(kTextPageEnd), Text(kPairOfSpacesMarkup), Text(kLineEndMarkup)};
}

// The page as composing the whole decoded text and encoding the whole page
// make it, with the line cursor at each hook and what the code page lost.
struct WholePage {
  std::string bytes;
  std::vector<Cursor> cursors;
  size_t lost = 0;
  TextForm form = TextForm::None;
};

// `charset` is the one the page names, by default its encoding's.
WholePage Whole(std::string text, PageEncoding encoding, TextView charset = {}) {
  if (charset.empty()) charset = Charset(encoding);
  WholePage whole;
  Text page;
  if (text.empty()) {
    page = ComposeEmptyTextPage(charset, u"a");
  } else {
    const TextReadResult read = DecodeTextBytes(std::span<char>(text.data(), text.size()));
    whole.form = read.form;
    int32_t start = 0, pos = 0;
    page = *ComposeTextPage(
        charset, u"a", read.text,
        [&] {
          whole.cursors.emplace_back(start, pos);
          return true;
        },
        &start, &pos);
  }
  whole.bytes = encoding == PageEncoding::Utf8 ? std::string(EncodeUtf8Page(page).View())
                                               : EncodeAnsiPage(page, &whole.lost);
  return whole;
}

std::string Repeat(std::string_view piece, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out.append(piece);
  return out;
}

class TextPageTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(files.FreeFile(), 1) << "a number was left open"; }

  // Writes the page of a.txt (holding `text`, unless it is none) at a.html.
  TextPageResult Write(const std::optional<std::string>& text, PageEncoding encoding, size_t piece = kTextPiece) {
    if (text) dir.Write("a.txt", *text);
    cursors.clear();
    TextPageCalls calls{[this] {
                          cursors.emplace_back(start, pos);
                          return hook ? hook(static_cast<int>(cursors.size())) : true;
                        },
                        [&] { return encodingNow ? encodingNow() : encoding; }, &start, &pos};
    return WriteTextPage(dir.TextOf("a.txt"), 1, dir.TextOf("a.html"), Parts(encoding), calls, piece);
  }

  // Every name in the folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  FileTable& files = FileTable::Instance();
  test::TempDir dir;
  int32_t start = 0, pos = 0;
  std::vector<Cursor> cursors;
  std::function<bool(int)> hook;            // the answer at the n-th call (from 1); go on when none
  std::function<PageEncoding()> encodingNow;  // the options; the encoding written with when none
};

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
        // was written: an overlong LF ends a line, an overlong space pairs.
        EdgeCase{"MarkedUtf8Overlong",
                 "\xEF\xBB\xBF" "ab\xC0\x8A" "c\xC0\xA0 d\xC0\x8D\ne\r\xE0\x80\x8A f \xF8\x80\x9F\x98\x80"},
        // Surrogates written as UTF-8: two halves make one character.
        EdgeCase{"MarkedUtf8Surrogates", "\xEF\xBB\xBF" "a\xED\xA0\xBD\xED\xB8\x80" "b\xED\xA0\x80 c\xED\xB0\x80\r\n"
                                         "\xED\xA0\xBD\xF0\x9F\x98\x80\xED\xA0\xBD"},
        EdgeCase{"Utf16Le", "\xFF\xFE" "a\0b\0\r\0\n\0 \0 \0-\x4E=\xD8\x00\xDE \0\x3D\xD8\n\0\x00\xDCz\0\x3D"s},
        EdgeCase{"Utf16Be", "\xFE\xFF" "\0a\0b\0\r\0\n\0 \0 \x4E-\xD8=\xDE\x00\0 \xD8\x3D\0\n\xDC\x00\0z\xD8\x3D\0"s},
        EdgeCase{"MarkAlone", "\xEF\xBB\xBF"},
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
  EXPECT_EQ(r.form, TextForm::CodePage936);
  EXPECT_TRUE(dir.Read("a.html") == Whole(text, PageEncoding::Utf8).bytes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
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

// A stop, an error and a full disk, each after pieces were written: the
// former page stays whole, no temporary file is left and no number is open.
struct EndCase {
  const char* name;
  std::string tail;  // after three mebibytes of text
  int stopAt;        // the hook's call that answers stop, 0 for none
  rlim_t sizeLimit;  // the largest file this process may write, 0 for none
  int error;         // the error raised, 0 for none
};

class EarlyEnd : public TextPageTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EarlyEnd, LeavesTheFormerPage) {
  const EndCase& c = GetParam();
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    dir.Write("a.txt", "\xEF\xBB\xBF" + Repeat("line  中文\r\n", 3 * kMiB) + c.tail);
    dir.Write("a.html", "old");
    if (c.stopAt != 0) hook = [&](int line) { return line < c.stopAt; };
    std::optional<test::FileSizeLimit> limit;
    if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
    TextPageResult r;
    EXPECT_EQ(ErrorOf([&] { r = Write(std::nullopt, encoding); }), c.error);
    limit.reset();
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
    testing::Values(EndCase{"Stop", "", 200000, 0, 0},
                    EndCase{"ValueAboveTheLastCharacter", "ok\xF4\x90\x80\x80", 0, 0, err::kInvalidCall},
                    EndCase{"FullDisk", "", 0, 2 * kMiB, err::kDiskFull}),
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
  // Sparse: no disk space is used.
  ASSERT_EQ(::truncate((dir.Path() / "a.txt").c_str(), 3LL << 30), 0);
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
