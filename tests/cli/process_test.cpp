// The console program as a user runs it: a real process on a temporary
// folder, its standard input not a terminal.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using Result = test::ProcessResult;

class Process : public test::Process {
 public:
  explicit Process(const std::vector<std::string>& args) : test::Process(QUILL_CLI_PATH, args) {}
};

Result RunCli(const std::vector<std::string>& args) { return Process(args).Finish(); }

class CliTest : public testing::Test {
 protected:
  std::string Folder() const { return dir.Path().string(); }
  std::string PathOf(const char* relative) const { return (dir.Path() / relative).string(); }
  test::TempDir dir;
};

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
  const Result r = RunCli({"--flat", Folder()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_FALSE(dir.Exists("sub/b.html"));
}

TEST_F(CliTest, NothingToConvertEndsEarly) {
  dir.Write("notes.doc", "x");
  const Result r = RunCli({Folder()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("没有找到可转换的文本和图片文件！"), std::string::npos);
}

TEST_F(CliTest, Utf8PagesDeclareUtf8) {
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
  const std::string body = "<p>一\r\n<br />二\r\n<br />\r\n<br />三</p>\r\n</body>\r\n</html>";
  EXPECT_TRUE(dir.Read("lf.html").ends_with(body));
  EXPECT_TRUE(dir.Read("crlf.html").ends_with(body));
}

struct LostCase {
  const char* name;
  const char* encoding;
  const char* warning;  // empty when none is due
};

class LostCharacters : public CliTest, public testing::WithParamInterface<LostCase> {};

TEST_P(LostCharacters, AGb2312PageSaysHowManyCharactersBecameQuestionMarks) {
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
  EXPECT_NE(r.err.find("【警告！】文件 " + PathOf("a.html") + " 已经存在！是否覆盖？\n" + GetParam().answerShown),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("a.html") == "old page", !GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(Answer, ExistingPageTest,
                         testing::Values(ExistingCase{"Yes", {"--yes"}, 0, true, "是"},
                                         ExistingCase{"No", {"-n"}, 1, false, "否"},
                                         ExistingCase{"InputNotATerminal", {}, 1, false, "否（标准输入不是终端）"}),
                         test::CaseName());

struct BrokenPageCase {
  const char* name;
  const char* target;  // where the page path links to
};

class BrokenPageTest : public CliTest, public testing::WithParamInterface<BrokenPageCase> {};

// The page cannot be written: the run-time error names the file being converted.
TEST_P(BrokenPageTest, IsARunTimeError) {
  dir.Write("a.txt", "text");
  std::filesystem::create_symlink(GetParam().target, dir.Path() / "a.html");
  const Result r = RunCli({"--yes", Folder()});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" 错误 "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("（正在转换的文件：" + PathOf("a.txt") + "）"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "nowhere"));
}

INSTANTIATE_TEST_SUITE_P(Link, BrokenPageTest,
                         testing::Values(BrokenPageCase{"Dangling", "nowhere"},
                                         BrokenPageCase{"ToAFullDevice", "/dev/full"}),
                         test::CaseName());

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class BadUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(BadUsageTest, ExitsWith64AndAHint) {
  const Result r = RunCli(GetParam().args);
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("用法：quillmere-cli [选项] 文件夹"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Usage, BadUsageTest,
                         testing::Values(UsageCase{"NoFolder", {}}, UsageCase{"UnknownOption", {"--bogus", "d"}},
                                         UsageCase{"BadEncoding", {"-e", "latin1", "d"}},
                                         UsageCase{"YesAndNo", {"-y", "-n", "d"}}),
                         test::CaseName());

TEST(CliHelpTest, IsChineseOnStandardOutput) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("用法：quillmere-cli [选项] 文件夹")) << r.out;
  EXPECT_NE(r.out.find("示例："), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// Runs the program on a terminal of type `term`, typing the next of `answers`
// each time the question waits for one (nothing once they are used up).
Result RunOnTerminal(const std::vector<std::string>& args, std::vector<std::string> answers,
                     const std::string& term = "xterm") {
  return test::RunOnTerminal(
      QUILL_CLI_PATH, args, "是/否（y/n）：",
      [&](size_t asked) -> std::optional<std::string> {
        if (asked < answers.size()) return answers[asked];
        return std::nullopt;
      },
      term);
}

TEST_F(CliTest, OnATerminalAsksAndRewritesTheStatusLine) {
  dir.Write("a.txt", "new text");
  dir.Write("a.html", "old page");
  dir.Write("sub/b.txt", "more");
  const Result r = RunOnTerminal({Folder()}, {"maybe", "y"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(dir.Read("a.html"), "old page");
  EXPECT_NE(r.err.find("是/否（y/n）：maybe"), std::string::npos) << r.err;  // asked again
  EXPECT_NE(r.err.find("\r\033[K总文件数 2 正在转换第 2 文件  [##########----------]  50%"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\r\033[K已经干完！\a"), std::string::npos) << r.err;
}

// A dumb terminal (an editor's shell buffer, say) gets one status per line,
// as a file or a pipe would, and no control characters.
TEST_F(CliTest, OnADumbTerminalWritesOneStatusPerLine) {
  dir.Write("a.txt", "text");
  dir.Write("sub/b.txt", "more");
  const Result r = RunOnTerminal({Folder()}, {}, "dumb");
  EXPECT_EQ(r.code, 0) << r.err;
  // The terminal turns each line end into CR LF.
  EXPECT_EQ(r.err,
            "请等待……\r\n总文件数 2 正在转换第 1 文件\r\n总文件数 2 正在转换第 2 文件\r\n已经干完！\r\n");
}

// A text long enough that it is still being read and composed when Ctrl-C
// comes: the first Ctrl-C is noticed at the first line, so a second one sent
// while the text is read finds the program still busy.
void WriteLongText(const test::TempDir& dir) {
  std::string text;
  for (int i = 0; i < 8'000'000; ++i) text += "ab\r\n";
  dir.Write("long.txt", text);
}

TEST_F(CliTest, CtrlCStopsTheRunWithoutThePage) {
  WriteLongText(dir);
  Process cli({Folder()});
  ASSERT_TRUE(cli.WaitForError("总文件数 1 正在转换第 1 文件\n"));
  cli.Signal(SIGINT);
  const Result r = cli.Finish();
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("【警告！】转换过程被终止！\n转换过程被终止！\n"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.Exists("long.html"));
}

TEST_F(CliTest, SecondCtrlCEndsTheProgramAtOnce) {
  WriteLongText(dir);
  Process cli({Folder()});
  ASSERT_TRUE(cli.WaitForError("总文件数 1 正在转换第 1 文件\n"));
  cli.Signal(SIGINT);
  cli.WaitUntilDelivered();
  cli.Signal(SIGINT);
  const Result r = cli.Finish();
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_FALSE(dir.Exists("long.html"));
}

}  // namespace
}  // namespace quill
