// The console program as a user runs it: a real process on a temporary
// folder, its standard input not a terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::CliTest;
using test::Result;
using test::RunCli;

// Without a terminal each status is a line of its own: the 2 texts, the subfolder's included, are
// counted 1 and 2 on standard error, and standard output stays empty.
TEST_F(CliTest, ConvertsEverythingAndSaysSo) {
  dir.Write("a.txt", "text");
  dir.Write("sub/b.txt", "more");
  const Result r = RunCli({Folder()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "请等待……\n总文件数 2 正在转换第 1 文件\n总文件数 2 正在转换第 2 文件\n已经干完！\n");
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_TRUE(dir.Exists("sub/b.html"));
  EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, FlatLeavesSubfoldersAlone) {
  dir.Write("a.txt", "text");
  dir.Write("sub/b.txt", "more");
  // With --flat only the folder's own texts are converted; sub/b.txt gets no page.
  const Result r = RunCli({"--flat", Folder()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_FALSE(dir.Exists("sub/b.html"));
}

// A folder holding only a .doc has nothing to convert: status 1, not the run-time error 2 or the
// usage error 64.
TEST_F(CliTest, NothingToConvertEndsEarly) {
  dir.Write("notes.doc", "x");
  const Result r = RunCli({Folder()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("没有找到可转换的文本和图片文件！"), std::string::npos);
}

TEST_F(CliTest, Utf8PagesDeclareUtf8) {
  // The unmarked bytes are read as GB; with -e utf-8 the page starts with the UTF-8 mark, declares
  // utf-8 and holds 中文 in UTF-8.
  dir.Write("a.txt", "\xD6\xD0\xCE\xC4");  // 中文 in code page 936
  const Result r = RunCli({"-e", "utf-8", Folder()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = dir.Read("a.html");
  EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(page.find("<p>中文"), std::string::npos);
}

TEST_F(CliTest, LfAndCrLfTextsGiveTheSameLines) {
  dir.Write("lf.txt", "一\n二\n\n三");
  dir.Write("crlf.txt", "一\r\n二\r\n\r\n三");
  const Result r = RunCli({"-e", "utf-8", Folder()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Both texts give this tail: every line ends CR LF, each line after the first starts with <br
  // />, the empty line is a bare <br />, and the paragraph closes after the last line.
  const std::string body = "<p>一\r\n<br />二\r\n<br />\r\n<br />三</p>\r\n</body>\r\n</html>";
  EXPECT_TRUE(dir.Read("lf.html").ends_with(body));
  EXPECT_TRUE(dir.Read("crlf.html").ends_with(body));
}

struct LostCase {
  const char* name;
  const char* encoding;
  // The text that must follow "【注意】页面 " and the page's path directly; for an empty one the test
  // asserts that no 【注意】 appears at all.
  const char* warning;  // empty when none is due
};

class LostCharacters : public CliTest, public testing::WithParamInterface<LostCase> {};

TEST_P(LostCharacters, AGb2312PageSaysHowManyCharactersBecameQuestionMarks) {
  // Only the three Korean syllables are outside GB2312, so the count is 3: 中文 fits, and the real
  // "?" is not counted as lost.
  dir.Write("k.txt", "\xEF\xBB\xBF한국어 and 中文 ?");  // three Korean syllables, one real "?"
  const Result r = RunCli({"-e", GetParam().encoding, Folder()});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string warning = GetParam().warning;
  if (warning.empty()) {
    EXPECT_EQ(r.err.find("【注意】"), std::string::npos) << r.err;
  } else {
    EXPECT_NE(r.err.find("【注意】页面 " + PathOf("k.html") + warning), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, LostCharacters,
                         testing::Values(LostCase{"Gb2312", "gb2312",
                                                  " 中有 3 个字符不在 GB2312 中，已写成“?”；用 -e utf-8 可保留它们。\n"},
                                         LostCase{"Utf8", "utf-8", ""}),
                         test::CaseName());

struct ExistingCase {
  const char* name;
  // Options go before the folder; code is the expected status, replaced whether the page's text
  // changes, answerShown what follows the question line.
  std::vector<std::string> options;
  int code;
  bool replaced;
  const char* answerShown;
};

class ExistingPageTest : public CliTest, public testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingPageTest, IsReplacedOnlyWithConsent) {
  dir.Write("a.txt", "new text");
  dir.Write("a.html", "old page");
  std::vector<std::string> args = GetParam().options;
  args.push_back(Folder());
  const Result r = RunCli(args);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  // The question is printed even when an option answers it, with the answer on the next line; with
  // no option and input not a terminal the answer is No, given with its reason.
  EXPECT_NE(r.err.find("【警告！】文件 " + PathOf("a.html") + " 已经存在！是否覆盖？\n" + GetParam().answerShown),
            std::string::npos)
      << r.err;
  // The old page survives exactly when the case says it is not replaced.
  EXPECT_EQ(dir.Read("a.html") == "old page", !GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(Answer, ExistingPageTest,
                         testing::Values(ExistingCase{"Yes", {"--yes"}, 0, true, "是"},
                                         ExistingCase{"No", {"-n"}, 1, false, "否"},
                                         ExistingCase{"InputNotATerminal", {}, 1, false, "否（标准输入不是终端）"}),
                         test::CaseName());

// The folder and every path the program reports are named as given, in
// Chinese and emoji alike, and reported with the system's separator.
TEST_F(CliTest, AFolderNamedInChineseAndEmojiIsConvertedAndReported) {
  dir.Write("资料 \U0001F600/第1章.txt", "\xD6\xD0");
  dir.Write("资料 \U0001F600/图 片/照片.gif", "GIF89a");
  // A dry run lists each page it would write with its text on standard output, in the order shown,
  // and converts nothing.
  const Result dry = RunCli({"--dry-run", PathOf("资料 \U0001F600")});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "将写入 " + PathOf("资料 \U0001F600/第1章.html") + "（来自 " + PathOf("资料 \U0001F600/第1章.txt") +
                         "）\n将写入 " + PathOf("资料 \U0001F600/图 片/照片.html") + "（来自 " +
                         PathOf("资料 \U0001F600/图 片/照片.gif") + "）\n");
  const Result r = RunCli({"-e", "utf-8", PathOf("资料 \U0001F600")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "请等待……\n总文件数 2 正在转换第 1 文件\n总文件数 2 正在转换第 2 文件\n已经干完！\n");
  EXPECT_NE(dir.Read("资料 \U0001F600/第1章.html").find("<title>第1章</title>"), std::string::npos);
  // The picture's page names it by its bare file name, relative to the page beside it.
  EXPECT_NE(dir.Read("资料 \U0001F600/图 片/照片.html").find("<img src=\"照片.gif\""), std::string::npos);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class BadUsageTest : public testing::TestWithParam<UsageCase> {};

// Each case in the list below must exit 64 and show the usage line on standard error: no folder,
// an unknown option, an unknown encoding for -e or --from, and -y with -n.
TEST_P(BadUsageTest, ExitsWith64AndAHint) {
  const Result r = RunCli(GetParam().args);
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("用法：quillmere-cli [选项] 文件夹"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Usage, BadUsageTest,
                         testing::Values(UsageCase{"NoFolder", {}}, UsageCase{"UnknownOption", {"--bogus", "d"}},
                                         UsageCase{"BadEncoding", {"-e", "latin1", "d"}},
                                         UsageCase{"BadFrom", {"--from", "latin1", "d"}},
                                         UsageCase{"YesAndNo", {"-y", "-n", "d"}}),
                         test::CaseName());

// Help is not a usage error: status 0, Chinese text on standard output, and standard error empty.
TEST(CliHelpTest, IsChineseOnStandardOutput) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("用法：quillmere-cli [选项] 文件夹")) << r.out;
  EXPECT_NE(r.out.find("示例："), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, CtrlCStopsTheRunWithoutThePage) {
  test::WriteLongText(dir);
  test::CliProcess cli({Folder()}, test::CtrlC::Pressed);
  // Waiting for the status line makes the Ctrl-C land while the one long text is being converted;
  // the run then stops with status 1 and leaves no page behind.
  ASSERT_TRUE(cli.WaitForError("总文件数 1 正在转换第 1 文件\n"));
  cli.Interrupt();
  const Result r = cli.Finish();
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("【警告！】转换过程被终止！\n转换过程被终止！\n"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.Exists("long.html"));
}

}  // namespace
}  // namespace quill
