#include "cli/cli.h"

#include <gtest/gtest.h>

#include "run/run_host.h"
#include "support/case_name.h"

namespace quill::cli {
namespace {

using Answer = Options::Answer;
using Action = Options::Action;

struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  Action action;
  std::string folder;
  bool utf8;
  bool flat;
  Answer answer;
};

class GoodArguments : public testing::TestWithParam<ArgsCase> {};

TEST_P(GoodArguments, FillTheOptions) {
  const ArgsCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.action, c.action);
  EXPECT_EQ(parsed.options.folder, c.folder);
  EXPECT_EQ(parsed.options.utf8, c.utf8);
  EXPECT_EQ(parsed.options.flat, c.flat);
  EXPECT_EQ(parsed.options.answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Parse, GoodArguments,
    testing::Values(
        ArgsCase{"Defaults", {"docs"}, Action::Run, "docs", false, false, Answer::Ask},
        ArgsCase{"FolderKeptAsGiven", {" a b/\\ "}, Action::Run, " a b/\\ ", false, false, Answer::Ask},
        ArgsCase{"LongForms", {"--encoding", "utf-8", "--flat", "--yes", "d"}, Action::Run, "d", true, true, Answer::Yes},
        ArgsCase{"LongWithEquals", {"--encoding=GB2312", "d", "--no"}, Action::Run, "d", false, false, Answer::No},
        ArgsCase{"ShortWithSeparateValue", {"-e", "utf-8", "-n", "d"}, Action::Run, "d", true, false, Answer::No},
        ArgsCase{"ShortGroupedWithValue", {"-yeutf8", "d"}, Action::Run, "d", true, false, Answer::Yes},
        ArgsCase{"SameAnswerTwice", {"-y", "--yes", "d"}, Action::Run, "d", false, false, Answer::Yes},
        ArgsCase{"DashDashEndsOptions", {"--", "--flat"}, Action::Run, "--flat", false, false, Answer::Ask},
        ArgsCase{"LoneDashIsAFolder", {"-"}, Action::Run, "-", false, false, Answer::Ask},
        ArgsCase{"HelpNeedsNoFolder", {"-h"}, Action::Help, "", false, false, Answer::Ask},
        ArgsCase{"HelpWins", {"d", "--flat", "--help", "extra"}, Action::Help, "", false, true, Answer::Ask},
        ArgsCase{"Version", {"--version"}, Action::Version, "", false, false, Answer::Ask}),
    test::CaseName());

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

class BadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, AreAUsageError) { EXPECT_EQ(ParseArguments(GetParam().args).error, GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Parse, BadArguments,
    testing::Values(BadCase{"NoFolder", {"--flat"}, "缺少文件夹"},
                    BadCase{"TwoFolders", {"a", "b"}, "多余的参数：b"},
                    BadCase{"EmptyFolder", {""}, "文件夹不能为空"},
                    BadCase{"UnknownLong", {"--fast", "d"}, "未知的选项：--fast"},
                    BadCase{"UnknownShort", {"-x", "d"}, "未知的选项：-x"},
                    // Named whole, not by the first byte of its UTF-8 sequence.
                    BadCase{"UnknownShortNotAscii", {"-yé", "d"}, "未知的选项：-é"},
                    BadCase{"UnknownShortOutsideTheBmp", {"-𝄞x", "d"}, "未知的选项：-𝄞"},
                    BadCase{"UnknownShortNotUtf8", {"-\xB2\xE2", "d"}, "未知的选项：-\xB2"},
                    BadCase{"UnknownEncoding", {"-e", "big5", "d"}, "不支持的编码：big5（可用 gb2312 或 utf-8）"},
                    BadCase{"EncodingWithoutValue", {"d", "--encoding"}, "--encoding 缺少编码"},
                    BadCase{"ShortEncodingWithoutValue", {"d", "-e"}, "-e 缺少编码"},
                    BadCase{"ValueOnAFlag", {"--flat=1", "d"}, "选项 --flat 不带值"},
                    BadCase{"YesAndNo", {"-yn", "d"}, "-y 与 -n 不能同时使用"},
                    BadCase{"NoAndYes", {"--no", "--yes", "d"}, "-y 与 -n 不能同时使用"}),
    test::CaseName());

TEST(UsageTest, HelpIsChineseWithTheOptionsAndAnExampleRun) {
  const std::string usage = UsageText();
  EXPECT_TRUE(usage.starts_with("用法：quillmere-cli [选项] 文件夹\n"));
  for (const char* option : {"-e, --encoding gb2312|utf-8", "--flat", "-y, --yes", "-n, --no", "-h, --help",
                             "--version", "示例：", "已经干完！"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_NE(UsageErrorText("缺少文件夹").find("--help"), std::string::npos);
}

struct ExitCase {
  const char* name;
  Outcome outcome;
  int code;
};

class ExitCodes : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, FollowHowTheRunEnded) { EXPECT_EQ(ExitCodeFor(GetParam().outcome), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(
    End, ExitCodes,
    testing::Values(ExitCase{"Completed", {u"已经干完！", false}, kExitDone},
                    ExitCase{"NothingToConvert", {u"没有找到可转换的文本和图片文件！", false}, kExitEarly},
                    ExitCase{"AnsweredNo", {u"停下来研究一下！", false}, kExitEarly},
                    ExitCase{"Stopped", {u"转换过程被终止！", false}, kExitEarly},
                    ExitCase{"RefusedText", {u"总文件数 5 正在转换第 2 文件", false}, kExitEarly},
                    ExitCase{"RunTimeError", {u"", true}, kExitError}),
    test::CaseName());

TEST(ProgressBarTest, FillsInProportionToTheFilesDone) {
  EXPECT_EQ(ProgressBar(0, 12, 10), "[----------]   0%");
  EXPECT_EQ(ProgressBar(3, 12, 10), "[##--------]  25%");
  EXPECT_EQ(ProgressBar(12, 12, 10), "[##########] 100%");
  EXPECT_EQ(ProgressBar(32766, 32767, 20), "[###################-]  99%");
  EXPECT_EQ(ProgressBar(1, 0, 10), "");
}

TEST(FormatMessageTest, ShowsTheTitleTheLinesAndTheFile) {
  EXPECT_EQ(FormatMessage(u"警告！", u"找不到文件！\r\n/home/u/docs", u"/home/u/docs/a.txt"),
            "【警告！】找不到文件！\n/home/u/docs\n（正在转换的文件：/home/u/docs/a.txt）\n");
  EXPECT_EQ(FormatMessage(u"警告！", u"文件 a.html 已经存在！是否覆盖？\r\n", u""),
            "【警告！】文件 a.html 已经存在！是否覆盖？\n");
  // A file name that is not UTF-8 comes back as the bytes it was.
  EXPECT_EQ(FormatMessage(u"提示", u"x", NativeToPath("\xB2\xE2.txt")), "【提示】x\n（正在转换的文件：\xB2\xE2.txt）\n");
}

TEST(ParseAnswerTest, KnowsYesAndNoInBothLanguages) {
  for (const char* yes : {"y", "Y", "yes", " 是 ", "YES\r"}) EXPECT_EQ(ParseAnswer(yes), kIdYes) << yes;
  for (const char* no : {"n", "No", "否"}) EXPECT_EQ(ParseAnswer(no), kIdNo) << no;
  for (const char* neither : {"", "ja", "yn", "是否"}) EXPECT_EQ(ParseAnswer(neither), std::nullopt) << neither;
}

}  // namespace
}  // namespace quill::cli
