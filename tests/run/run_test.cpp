/*
 * Tests drive RunConversion over a temporary folder through a RecordingHost that logs every host
 * call, status, question and pump. Each test steers a run with prepared files, queued answers,
 * option flags and an onPump hook that can click Stop, switch the encoding, remove a file or
 * throw. It then checks the pages left in the folder, the recorded calls and the outcome's end and
 * error number. ExpectIdle checks that the shared RunState is reset, since state and host outlive
 * a single Run and some tests run twice.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "files/listing.h"
#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "files/kinds.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

// Status texts compared with host.statuses: kWait is the first status of each run shown, and
// kDone, kStopped and kNothing close the runs that end that way.
const Text kWait = u"请等待……";
const Text kDone = u"已经干完！";
const Text kStopped = u"转换过程被终止！";
const Text kNothing = u"没有找到可转换的文本和图片文件！";

Text PerFile(int count, int number) {
  return u"总文件数 " + Decimal(count) + u" 正在转换第 " + Decimal(number) + u" 文件";
}

// A GIF header of the given size: the probe needs nothing more.
std::string Gif(int width, int height) {
  // Width and height follow the signature as 16-bit little-endian values, so 246 becomes the bytes
  // 0xF6, 0x00.
  std::string bytes = "GIF89a";
  for (int v : {width, height}) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  // Three zero bytes and the ';' trailer, written with an explicit length because the string holds
  // NULs.
  return bytes + std::string("\0\0\0;", 4);
}

// A JPEG with an EXIF orientation (big-endian TIFF) and a baseline frame
// header storing `width` x `height`.
std::string JpegWithOrientation(int width, int height, int orientation) {
  std::string b = "\xFF\xD8";
  // The APP1 length 0x22 = 34 counts its own two bytes, "Exif\0\0", the 8-byte big-endian TIFF
  // header whose first IFD sits at offset 8, and the 18 bytes of IFD added below.
  b += std::string("\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08", 18);
  // One IFD entry: tag 0x0112 (orientation), type 3 (SHORT), count 1.
  b += std::string("\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01", 10);
  // A big-endian SHORT fills the first two bytes of the 4-byte value field, so the orientation
  // must fit in one byte.
  b += static_cast<char>(0);
  b += static_cast<char>(orientation);
  // Two bytes pad the value field, then a next-IFD offset of 0 ends the chain.
  b += std::string("\x00\x00" "\x00\x00\x00\x00", 6);
  // SOF0 segment of length 17 with 8-bit precision; the frame stores height before width.
  b += std::string("\xFF\xC0\x00\x11\x08", 5);
  for (int v : {height, width}) {
    b += static_cast<char>(v >> 8);
    b += static_cast<char>(v & 0xFF);
  }
  // Three components, each an id, a sampling byte and a table number, completing the 17 bytes.
  b += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return b + "\xFF\xD9";
}

class RunTest : public testing::Test {
 protected:
  RunTest() {
    state.bStop = kTrue;  // as the window leaves it when it loads
    // The folder the run converts; tests may point it at a subfolder before Run.
    host.folder = dir.PathText();
  }

  // state and host are not reset here, so a second Run in the same test starts from whatever the
  // first left behind.
  void Run() { outcome = RunConversion(state, host); }

  // What the Stop button does inside a pump.
  void ClickStop() {
    // Only the flag and status change here; the run notices at its next test point, which StopTest
    // counts in pumps.
    state.bStop = kTrue;
    host.SetStatus(kStopped);
  }

  // The names the flat listing of the folder meets, convertible ones only, in
  // its order: tests that need a file in a given place of the run use these.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    // Dir with a path starts the listing and Dir() with no argument continues it until it returns
    // an empty name.
    for (Text name = Dir(dir.PathText() + kSep, kAttrFilesOnly); !name.empty(); name = Dir()) {
      // The extension is lowercased, so "d.JPG" counts; a name with no '.' gives npos + 1 = 0 and
      // is checked whole, so "readme" is tested as its own extension.
      if (IsConvertibleKind(LowerAscii(name.substr(name.rfind(u'.') + 1)))) names.push_back(ToUtf8(name));
    }
    return names;
  }

  // Replaces everything after the last '.', so "x.txt" gives "x.html" and "d.JPG" gives "d.html".
  static std::string PageOf(const std::string& name) { return name.substr(0, name.rfind('.')) + ".html"; }

  // Counts exact matches of one recorded call string, arguments included.
  int Count(const std::string& call) const { return static_cast<int>(std::ranges::count(host.calls, call)); }

  // Every end leaves the window ready for the next run.
  void ExpectIdle() const {
    EXPECT_EQ(state.bStop, kTrue);
    EXPECT_TRUE(state.sText.empty());
    EXPECT_TRUE(state.sHtml.empty());
    EXPECT_FALSE(FileTable::Instance().IsOpen(state.iFileNo));
    // Beep and ResetControls must appear exactly once, so tests that call Run twice clear
    // host.calls in between.
    EXPECT_EQ(Count("Beep"), 1);
    EXPECT_EQ(Count("ResetControls"), 1);
  }

  test::TempDir dir;
  RunState state;
  // Declared after state, so state already exists when host is constructed with it.
  test::RecordingHost host{state};
  RunOutcome outcome;
};

using End = RunOutcome::End;

struct FolderCase {
  const char* name;
  bool subfolders;
};

class NothingToConvertTest : public RunTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(NothingToConvertTest, CallsTheHostInOrder) {
  host.subfolders = GetParam().subfolders;
  dir.Write("c.doc", "x");
  // Neither "c.doc" nor the extensionless "readme" in a subfolder is convertible, whether or not
  // subfolders are searched.
  dir.Write("sub/readme", "x");
  Run();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"LockControls", "SetStopEnabled(true)", "SetStatus(请等待……)",
                                                   "SetStatus(没有找到可转换的文本和图片文件！)", "ResetControls", "Beep"}));
  EXPECT_FALSE(dir.Exists("c.html"));
  EXPECT_EQ(outcome.end, End::NothingToConvert);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Collection, NothingToConvertTest,
                         testing::Values(FolderCase{"Flat", false}, FolderCase{"WithSubfolders", true}),
                         test::CaseName());

TEST_F(RunTest, ConvertsEveryKindAndCompletes) {
  dir.Write("a.txt", "hello");
  dir.Write("b.gif", Gif(246, 76));
  dir.Write("c.doc", "not mine");
  dir.Write("d.JPG", JpegWithOrientation(300, 200, 1));
  Run();

  EXPECT_EQ(host.statuses, (std::vector<Text>{kWait, PerFile(3, 1), PerFile(3, 2), PerFile(3, 3), kDone}));
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_TRUE(dir.Exists("b.html"));
  EXPECT_FALSE(dir.Exists("c.html"));
  // The img tag keeps the file's own case, "d.JPG", and the frame's 300 x 200, since orientation 1
  // turns nothing.
  EXPECT_NE(dir.Read("d.html").find("<img src=\"d.JPG\" width=\"300\" height=\"200\" />"), std::string::npos);
  EXPECT_NE(dir.Read("b.html").find("width=\"246\" height=\"76\""), std::string::npos);
  // The default options give a head naming gb2312.
  EXPECT_NE(dir.Read("a.html").find("charset=gb2312"), std::string::npos);
  EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
            (std::vector<std::string>{"SetStatus(已经干完！)", "ResetControls", "Beep"}));
  EXPECT_EQ(outcome.end, End::Done);
  ExpectIdle();

  // The collection stays for the window, as full paths.
  ASSERT_EQ(state.iFiles, 2);
  ASSERT_EQ(state.sFiles.size(), 3u);
  EXPECT_EQ(host.started, state.sFiles);
  for (const Text& path : state.sFiles) EXPECT_EQ(path.substr(0, host.folder.size() + 1), host.folder + kSep);
}

// "a.txt" and "a.gif" both map to "a.html", so the second file finds the page the first just
// wrote; with no answers queued, the question here is answered Yes.
TEST_F(RunTest, SecondFileAsksAboutThePageTheFirstJustWrote) {
  dir.Write("a.txt", "text");
  dir.Write("a.gif", Gif(1, 1));
  Run();

  // The prompt carries the page's full path and ends in CR LF.
  const Text prompt = u"文件 " + dir.TextOf("a.html") + u" 已经存在！是否覆盖？\r\n";
  EXPECT_EQ(Count("AskYesNoAll(" + ToUtf8(prompt) + "|警告！)"), 1);
  EXPECT_EQ(state.sPrompt, prompt);
  EXPECT_EQ(state.vAnswer, Answer::Yes);
  EXPECT_EQ(host.statuses.back(), kDone);
  ExpectIdle();
}

struct AnswerCase {
  const char* name;
  Answer answer;
};

class OverwriteTest : public RunTest, public testing::WithParamInterface<AnswerCase> {};

// Three texts, the page of the second already there.
TEST_P(OverwriteTest, YesReplacesAndGoesOnNoEndsTheRun) {
  // Each text holds its own name, so a replaced page can be recognised by containing it.
  for (const char* name : {"x.txt", "y.txt", "z.txt"}) dir.Write(name, name);
  // The files are taken by their place in the listing, since that order is what the run follows.
  const auto names = ListedNames();
  ASSERT_EQ(names.size(), 3u);
  dir.Write(PageOf(names[1]), "old page");
  host.answers = {GetParam().answer};
  Run();

  ASSERT_EQ(Count("AskYesNoAll(文件 " + ToUtf8(dir.TextOf(PageOf(names[1]))) + " 已经存在！是否覆盖？\r\n|警告！)"), 1);
  EXPECT_EQ(state.vAnswer, GetParam().answer);
  EXPECT_TRUE(dir.Exists(PageOf(names[0])));
  if (GetParam().answer == Answer::Yes) {
    EXPECT_NE(dir.Read(PageOf(names[1])).find(names[1]), std::string::npos);
    EXPECT_TRUE(dir.Exists(PageOf(names[2])));
    EXPECT_EQ(host.statuses.back(), kDone);
    EXPECT_EQ(outcome.end, End::Done);
  } else {
    EXPECT_EQ(dir.Read(PageOf(names[1])), "old page");
    EXPECT_FALSE(dir.Exists(PageOf(names[2])));
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
              (std::vector<std::string>{"SetStatus(停下来研究一下！)", "ResetControls", "Beep"}));
    EXPECT_EQ(outcome.end, End::Declined);
  }
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
                         testing::Values(AnswerCase{"Yes", Answer::Yes}, AnswerCase{"No", Answer::No}), test::CaseName());

// "Yes to all" on the first question: no further question in that run, and
// every page replaced; the next run asks again.
TEST_F(RunTest, YesToAllHoldsForTheRestOfTheRunOnly) {
  // Counts questions by prefix, whatever the prompt.
  const auto questions = [this] {
    return std::ranges::count_if(host.calls,
                                 [](const std::string& call) { return call.starts_with("AskYesNoAll("); });
  };
  for (const char* name : {"x.txt", "y.txt", "z.txt"}) {
    dir.Write(name, name);
    dir.Write(PageOf(name), "old page");
  }
  // The second answer, No, is left for the second run.
  host.answers = {Answer::YesToAll, Answer::No};
  Run();
  EXPECT_EQ(questions(), 1);
  EXPECT_EQ(state.vAnswer, Answer::YesToAll);
  for (const char* name : {"x.txt", "y.txt", "z.txt"})
    EXPECT_NE(dir.Read(PageOf(name)).find(name), std::string::npos);
  EXPECT_EQ(outcome.end, End::Done);
  EXPECT_EQ(host.statuses.back(), kDone);

  // The next run asks again, and No ends it.
  host.calls.clear();
  Run();
  EXPECT_EQ(questions(), 1);
  EXPECT_EQ(outcome.end, End::Declined);
  ExpectIdle();
}

TEST_F(RunTest, Utf32TextEndsTheRunWithItsMessage) {
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) dir.Write(name, "text");
  const auto names = ListedNames();
  ASSERT_EQ(names.size(), 5u);
  // The mark FF FE 00 00 begins UTF-32LE; the bytes are written with an explicit length because of
  // the NULs.
  dir.Write(names[1], std::string("\xFF\xFE\0\0a\0\0\0", 8));
  Run();

  EXPECT_TRUE(dir.Exists(PageOf(names[0])));
  for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(dir.Exists(PageOf(names[i]))) << names[i];
  EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
            (std::vector<std::string>{"ShowMessage(好超前的格式，处理不了，退出|plain|提示)", "ResetControls", "Beep"}));
  // The last status is this file's own, so the refusal comes after its status is shown.
  EXPECT_EQ(host.statuses.back(), PerFile(5, 2));
  EXPECT_EQ(outcome.end, End::Refused);
  ExpectIdle();
}

struct StopCase {
  const char* name;
  const char* extension;              // of every file: ".txt" or ".gif"
  std::vector<std::string> contents;  // of the texts, by their place in the listing
  int stopAtPump;                     // the pump inside which Stop is clicked
  std::vector<bool> pagesWritten;
  Text lastStatus;
  End end = End::Stopped;
};

class StopTest : public RunTest, public testing::WithParamInterface<StopCase> {};

// Pumps: one per listed entry, then per file one after the question, one more
// at the start of a picture and one before each line of a text.
TEST_P(StopTest, TakesEffectAtTheNextTestPoint) {
  const StopCase& c = GetParam();
  const bool pictures = std::string(c.extension) == ".gif";
  // Empty files named 0, 1, … are made first so the listing order can be read, then contents are
  // assigned by listing position.
  for (size_t i = 0; i < c.pagesWritten.size(); ++i) dir.Write(std::to_string(i) + c.extension, "");
  const auto names = ListedNames();
  ASSERT_EQ(names.size(), c.pagesWritten.size());
  for (size_t i = 0; i < names.size(); ++i) dir.Write(names[i], pictures ? Gif(2, 2) : c.contents[i]);

  // For "InTheLineHook", a single text gives pump 1 for its listing entry, 2 after the question
  // and 3, 4, 5 before its three lines, so Stop at 4 leaves no page.
  host.onPump = [&](int pump) {
    if (pump == c.stopAtPump) ClickStop();
  };
  Run();
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dir.Exists(PageOf(names[i])), c.pagesWritten[i]) << names[i];
  EXPECT_EQ(host.statuses.back(), c.lastStatus);
  EXPECT_EQ(outcome.end, c.end);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Stop, StopTest,
    testing::Values(StopCase{"InTheFlatListing", ".txt", {"a", "b"}, 1, {false, false}, kStopped},
                    StopCase{"AfterTheQuestionOfAText", ".txt", {"one\r\ntwo"}, 2, {false}, kStopped},
                    StopCase{"InTheLineHook", ".txt", {"one\r\ntwo\r\nthree"}, 4, {false}, kStopped},
                    StopCase{"AfterTheQuestionOfAPicture", ".gif", {}, 2, {false}, kStopped},
                    StopCase{"AtTheStartOfAPicture", ".gif", {}, 3, {false}, kStopped},
                    // An empty text has no test point: its page is written and
                    // the stop waits for the next file with content, after that
                    // file's status.
                    StopCase{"EmptyTextThenText", ".txt", {"", "text"}, 3, {true, false}, PerFile(2, 2)},
                    StopCase{"EmptyTextLast", ".txt", {""}, 2, {true}, kDone, End::Done}),
    test::CaseName());

struct ErrorCase {
  const char* name;
  void (*prepare)(RunTest&, const test::TempDir&, test::RecordingHost&);
  std::string message;  // "" for error 53, whose message names the folder
  int32_t number;
};

class ErrorTest : public RunTest, public testing::WithParamInterface<ErrorCase> {
 public:
  // The text is removed at the first pump after its status, so the collected path is gone when it
  // is opened, giving error 53.
  static void RemoveTextBeforeReading(RunTest&, const test::TempDir& d, test::RecordingHost& h) {
    d.Write("a.txt", "text");
    // Captures the fixture's dir and host by reference; both outlive Run.
    h.onPump = [&d, &h](int) {
      if (h.statuses.back() == PerFile(1, 1)) std::filesystem::remove(d.Path() / "a.txt");
    };
  }
  // A folder named "a.html" makes the page impossible to open as a file, giving error 75.
  static void PageIsAFolder(RunTest&, const test::TempDir& d, test::RecordingHost&) {
    d.Write("a.txt", "text");
    d.MakeDir("a.html");
  }
  static void OutOfMemory(RunTest&, const test::TempDir& d, test::RecordingHost& h) {
    d.Write("a.txt", "text");
    h.onPump = [&h](int) {
      // A bad_alloc thrown from a pump must be turned into error 7 by the run's handler.
      if (h.statuses.back() == PerFile(1, 1)) throw std::bad_alloc();
    };
  }
};

TEST_P(ErrorTest, TheHandlerReportsAndEndsTheRun) {
  GetParam().prepare(*this, dir, host);
  Run();
  const std::string message =
      GetParam().message.empty() ? "找不到文件！\r\n" + ToUtf8(dir.PathText()) : GetParam().message;
  // On an error the last calls are the message, a cleared status, Beep, then ResetControls: Beep
  // comes before ResetControls here, unlike the other ends.
  EXPECT_EQ(std::vector<std::string>(host.calls.end() - 4, host.calls.end()),
            (std::vector<std::string>{"ShowMessage(" + message + "|warning|警告！)", "SetStatus()", "Beep", "ResetControls"}));
  EXPECT_FALSE(std::filesystem::is_regular_file(dir.Path() / "a.html"));
  EXPECT_EQ(FileTable::Instance().FreeFile(), 1);  // nothing left open
  ASSERT_EQ(outcome.end, End::Failed);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->Number(), GetParam().number);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTest,
    testing::Values(ErrorCase{"FileNotFound", &ErrorTest::RemoveTextBeforeReading, "", err::kFileNotFound},
                    ErrorCase{"PageIsAFolder", &ErrorTest::PageIsAFolder, "路径/文件访问错误 错误 75", err::kPathFileAccess},
                    ErrorCase{"OutOfMemory", &ErrorTest::OutOfMemory, "内存不足 错误 7", err::kOutOfMemory}),
    test::CaseName());

TEST_F(RunTest, The32768thFileOverflowsWhileCollecting) {
  // 32,768 files exceed the largest 16-bit count, 32,767, so the run fails with error 6 before any
  // file starts.
  if (test::UnderWine()) GTEST_SKIP() << "32,768 files take minutes to make under Wine";
  for (int i = 0; i < 32768; ++i) {
    // The temporary stream creates an empty file and closes it at the end of the statement.
    std::ofstream(dir.Path() / (std::to_string(i) + ".txt"));
  }
  Run();
  EXPECT_EQ(Count("ShowMessage(溢出 错误 6|warning|警告！)"), 1);
  EXPECT_EQ(host.statuses.back(), u"");
  EXPECT_TRUE(host.started.empty());
  ExpectIdle();
}

TEST_F(RunTest, CharsetIsChosenOnceWhileTheEncodingFollowsTheOptions) {
  dir.Write("p.txt", "\xD6\xD0\xCE\xC4");  // 中文 in code page 936
  dir.Write("q.txt", "\xD6\xD0\xCE\xC4");
  const auto names = ListedNames();
  ASSERT_EQ(names.size(), 2u);
  // The options switch when the second file's status is shown: the first page stays in GB bytes
  // with no mark, the second is UTF-8 with a mark, and both heads keep the charset chosen at the
  // start.
  host.onPump = [&](int) {
    if (host.statuses.back() == PerFile(2, 2)) {
      host.gb2312 = false;
      host.utf8 = true;
    }
  };
  Run();

  const std::string first = dir.Read(PageOf(names[0]));
  const std::string second = dir.Read(PageOf(names[1]));
  EXPECT_FALSE(first.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(first.find("\xD6\xD0\xCE\xC4"), std::string::npos);
  EXPECT_TRUE(second.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(second.find("中文"), std::string::npos);
  for (const std::string& page : {first, second}) EXPECT_NE(page.find("charset=gb2312"), std::string::npos);
  ExpectIdle();
}

// The options switched by a click while a long text is composed: its page is
// wholly in the encoding they show at its end, its head naming the charset
// the run began with.
TEST_F(RunTest, EncodingSwitchedDuringALongTextGivesAWholePageInTheNewOne) {
  std::string text;
  while (text.size() < (3u << 20)) text += "\xD6\xD0\xCE\xC4  line\r\n";  // 中文 in code page 936
  dir.Write("long.txt", text);
  host.onPump = [&](int pump) {
    // Pumps come before each line, so pump 1000 falls while the long text is being composed.
    if (pump == 1000) {
      host.gb2312 = false;
      host.utf8 = true;
    }
  };
  Run();
  const std::string page = dir.Read("long.html");
  EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(page.find("charset=gb2312"), std::string::npos);
  // No GB bytes remain, so the lines composed before the switch were composed again in UTF-8.
  EXPECT_EQ(page.find("\xD6\xD0"), std::string::npos);
  // Every line of the text in UTF-8: 中文, a pair of spaces, "line" and its end.
  const std::string line = "中文&nbsp;&nbsp;line\r\n<br />", tail = "</p>\r\n</body>\r\n</html>";
  // The size holds only if every line renders identically and nothing but the tail follows the
  // last line.
  EXPECT_EQ(page.size(), page.find("<p>") + 3 + text.size() / 12 * line.size() + tail.size());
  EXPECT_TRUE(page.ends_with(line + tail));
  EXPECT_EQ(outcome.end, End::Done);
  ExpectIdle();
}

TEST_F(RunTest, ASecondRunCollectsAfresh) {
  dir.Write("one/a.txt", "a");
  dir.Write("one/b.txt", "b");
  dir.Write("two/c.gif", Gif(1, 1));
  // Two sibling folders: the second run must replace the collection, not add to it.
  host.folder = dir.TextOf("one");
  Run();
  ASSERT_EQ(state.sFiles.size(), 2u);
  const int16_t firstFileNo = state.iFileNo;

  host.folder = dir.TextOf("two");
  host.calls.clear();
  Run();
  EXPECT_EQ(state.sFiles, std::vector<Text>{dir.TextOf("two/c.gif")});
  EXPECT_EQ(state.iFiles, 0);
  EXPECT_EQ(state.iFileNo, firstFileNo);  // the number of the last page written
  EXPECT_EQ(host.statuses.back(), kDone);
  ExpectIdle();
}

struct OrientationCase {
  const char* name;
  int orientation;
  int width, height;  // declared by the page
};

class OrientationTest : public RunTest, public testing::WithParamInterface<OrientationCase> {};

// The frame stores 300 x 200; orientations 5 to 8 swap the declared width and height, while the
// mirror of 4 keeps them.
TEST_P(OrientationTest, TurnedPicturesDeclareTheSizeShown) {
  dir.Write("photo.jpg", JpegWithOrientation(300, 200, GetParam().orientation));
  Run();
  const std::string expected = "width=\"" + std::to_string(GetParam().width) + "\" height=\"" +
                               std::to_string(GetParam().height) + "\"";
  EXPECT_NE(dir.Read("photo.html").find(expected), std::string::npos) << dir.Read("photo.html");
}

INSTANTIATE_TEST_SUITE_P(Exif, OrientationTest,
                         testing::Values(OrientationCase{"Upright", 1, 300, 200},
                                         OrientationCase{"Mirrored", 4, 300, 200},
                                         OrientationCase{"FirstTurned", 5, 200, 300},
                                         OrientationCase{"Turned", 6, 200, 300},
                                         OrientationCase{"LastTurned", 8, 200, 300}),
                         test::CaseName());

}  // namespace
}  // namespace quill
