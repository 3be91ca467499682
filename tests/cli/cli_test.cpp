/*
 * Unit tests for the console program's pieces that need no process or folder: argument parsing
 * into Options, the usage text, the choice of a rewritable status line, exit codes, the progress
 * bar, message and answer formatting, Base64, and the JSON Lines records. Each table-driven group
 * pairs a case struct with a TestWithParam fixture and an INSTANTIATE_TEST_SUITE_P list, and
 * test::CaseName turns each case's name field into the test's name. ParseArguments returns either
 * an empty error with the options filled, or the exact message the user would see.
 */
#include "cli/cli.h"
#include "cli/json_lines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run/run_host.h"
#include "support/case_name.h"

namespace quill::cli {
namespace {

using Answer = Options::Answer;
using Action = Options::Action;

// One accepted command line and the options it must yield; utf8 is true only when the output
// encoding asked for is UTF-8, and is false by default.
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

// The error is asserted first, so a rejected line stops here instead of also failing each field
// comparison.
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

// "-yeutf8" shows that a short option taking a value consumes the rest of its group: -y, then -e
// with "utf8". After "--", and for a lone "-", the argument is taken as the folder. With --help
// the action becomes Help and the folder stays empty, even with a stray "extra", yet --flat before
// it is still applied.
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

// Compares the whole message, so any change of wording breaks these cases.
TEST_P(BadArguments, AreAUsageError) { EXPECT_EQ(ParseArguments(GetParam().args).error, GetParam().error); }

// reader has a default, so cases written before that field existed can leave it out.
struct BatchArgsCase {
  const char* name;
  std::vector<std::string> args;
  bool dryRun, update, json, quiet;
  std::optional<std::string> index;
  bool reader = false;
};

class BatchArguments : public testing::TestWithParam<BatchArgsCase> {};

TEST_P(BatchArguments, FillTheOptions) {
  const BatchArgsCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.folder, "d");
  EXPECT_EQ(parsed.options.dryRun, c.dryRun);
  EXPECT_EQ(parsed.options.update, c.update);
  EXPECT_EQ(parsed.options.json, c.json);
  EXPECT_EQ(parsed.options.quiet, c.quiet);
  EXPECT_EQ(parsed.options.index, c.index);
  EXPECT_EQ(parsed.options.reader, c.reader);
}

// "-uqy" sets update and quiet from one group, and --silent is only another name for quiet. A bare
// --index means "index.html", and a given name keeps its case and non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(
    Parse, BatchArguments,
    testing::Values(
        BatchArgsCase{"NoneOfThem", {"d"}, false, false, false, false, std::nullopt},
        BatchArgsCase{"LongForms",
                      {"--dry-run", "--update", "--json", "--quiet", "d"},
                      true,
                      true,
                      true,
                      true,
                      std::nullopt},
        BatchArgsCase{"ShortFormsGrouped", {"-uqy", "d"}, false, true, false, true, std::nullopt},
        BatchArgsCase{"Silent", {"--silent", "d"}, false, false, false, true, std::nullopt},
        BatchArgsCase{"IndexDefault", {"--index", "d"}, false, false, false, false, "index.html"},
        BatchArgsCase{"IndexNamed", {"--index=目录.HTM", "d"}, false, false, false, false, "目录.HTM"},
        BatchArgsCase{"Reader", {"--reader", "-u", "d"}, false, true, false, false, std::nullopt, true}),
    test::CaseName());

// An empty from means the reading is detected; "auto" gives the same result as leaving the option
// out.
struct FromCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<Reading> from;
};

class FromArgument : public testing::TestWithParam<FromCase> {};

TEST_P(FromArgument, NamesHowTextsWithoutAMarkAreRead) {
  const ParsedArguments parsed = ParseArguments(GetParam().args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.from, GetParam().from);
}

// Names are compared without regard to case ("GBK", "UTF-16BE"), and gbk, gb2312 and cp936 all map
// to the same Reading::Gb as gb18030.
INSTANTIATE_TEST_SUITE_P(
    Parse, FromArgument,
    testing::Values(FromCase{"DetectedByDefault", {"d"}, std::nullopt},
                    FromCase{"Auto", {"--from", "auto", "d"}, std::nullopt},
                    FromCase{"Gb18030", {"--from=gb18030", "d"}, Reading::Gb},
                    FromCase{"GbkAlias", {"--from", "GBK", "d"}, Reading::Gb},
                    FromCase{"Gb2312Alias", {"--from", "gb2312", "d"}, Reading::Gb},
                    FromCase{"Cp936Alias", {"--from", "cp936", "d"}, Reading::Gb},
                    FromCase{"Big5", {"--from", "big5", "d"}, Reading::Big5},
                    FromCase{"Utf8", {"--from", "utf-8", "d"}, Reading::Utf8},
                    FromCase{"Utf16Le", {"--from", "utf-16le", "d"}, Reading::Utf16Le},
                    FromCase{"Utf16Be", {"--from", "UTF-16BE", "d"}, Reading::Utf16Be}),
    test::CaseName());

// The --encoding option accepts only gb2312 or utf-8, so big5 fails there although --from accepts
// it. In "DryRunHasNoLetter" the repeated -n and "-nq" are accepted, and only -d is reported.
// Every index error ends with the name as given, which is empty for "--index=", and a bare ".html"
// is rejected because it has no name before the extension.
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
                    BadCase{"UnknownEncoding", {"-e", "big5", "d"}, "不支持的编码：big5（可用 gb2312 或 utf-8）"},
                    BadCase{"EncodingWithoutValue", {"d", "--encoding"}, "--encoding 缺少编码"},
                    BadCase{"UnknownFrom", {"--from", "euc-kr", "d"},
                            "不支持的文本编码：euc-kr（可用 auto、gb18030、gbk、gb2312、cp936、big5、utf-8、utf-16le、"
                            "utf-16be）"},
                    BadCase{"FromWithoutValue", {"d", "--from"}, "--from 缺少编码"},
                    BadCase{"ShortEncodingWithoutValue", {"d", "-e"}, "-e 缺少编码"},
                    BadCase{"ValueOnAFlag", {"--flat=1", "d"}, "选项 --flat 不带值"},
                    BadCase{"YesAndNo", {"-yn", "d"}, "-y 与 -n 不能同时使用"},
                    BadCase{"NoAndYes", {"--no", "--yes", "d"}, "-y 与 -n 不能同时使用"},
                    BadCase{"DryRunHasNoLetter", {"-n", "--dry-run", "-nq", "-d", "d"}, "未知的选项：-d"},
                    BadCase{"ValueOnJson", {"--json=1", "d"}, "选项 --json 不带值"},
                    BadCase{"IndexEmpty", {"--index=", "d"}, "索引页的名字须是以 .html 或 .htm 结尾的文件名："},
                    BadCase{"IndexInAFolder", {"--index=a/index.html", "d"},
                            "索引页的名字须是以 .html 或 .htm 结尾的文件名：a/index.html"},
                    BadCase{"IndexNotAPage", {"--index=index.txt", "d"},
                            "索引页的名字须是以 .html 或 .htm 结尾的文件名：index.txt"},
                    BadCase{"IndexOnlyAnExtension", {"--index=.html", "d"},
                            "索引页的名字须是以 .html 或 .htm 结尾的文件名：.html"}),
    test::CaseName());

// Looks for each fragment anywhere in the help text, so options may be reordered or reworded
// around these substrings.
TEST(UsageTest, HelpIsChineseWithTheOptionsAndAnExampleRun) {
  const std::string usage = UsageText();
  EXPECT_TRUE(usage.starts_with("用法：quillmere-cli [选项] 文件夹\n"));
  for (const char* option :
       {"-e, --encoding gb2312|utf-8", "--flat", "-y, --yes", "-n, --no", "-u, --update", "--dry-run",
        "--json", "--index[=名字]", "--reader", "--from 编码", "encoding_chosen_by", "-q, --quiet, --silent",
        "_base64", "-h, --help", "--version", "示例：", "已经干完！"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(usage.ends_with("\n\n主页：http://www.example.com\n")) << usage;
  // A usage error must point the user to --help.
  EXPECT_NE(UsageErrorText("缺少文件夹").find("--help"), std::string::npos);
}

// term stands for the terminal type string, and nullptr models a type that is not set.
struct TerminalCase {
  const char* name;
  bool terminal;
  const char* term;
  bool rewritable;
};

class StatusLine : public testing::TestWithParam<TerminalCase> {};

TEST_P(StatusLine, IsRewrittenOnlyOnACapableTerminal) {
  EXPECT_EQ(StatusLineRewritable(GetParam().terminal, GetParam().term), GetParam().rewritable);
}

// Rewriting needs both a terminal and a known type other than "dumb"; an empty type counts as
// unknown, and "NotATerminal" stays false even with a capable type.
INSTANTIATE_TEST_SUITE_P(Console, StatusLine,
                         testing::Values(TerminalCase{"Xterm", true, "xterm-256color", true},
                                         TerminalCase{"Dumb", true, "dumb", false},
                                         TerminalCase{"TypeUnknown", true, nullptr, false},
                                         TerminalCase{"TypeEmpty", true, "", false},
                                         TerminalCase{"NotATerminal", false, "xterm", false}),
                         test::CaseName());

struct ExitCase {
  const char* name;
  RunOutcome::End end;
  int code;
};

class ExitCodes : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, FollowHowTheRunEnded) {
  // Only the end kind is set and the second member is left empty, so the code depends on the kind
  // alone.
  const RunOutcome outcome{GetParam().end, std::nullopt};
  EXPECT_EQ(ExitCodeFor(outcome), GetParam().code);
}

// Every early end (nothing to convert, a No answer, a stop, a refused text) shares kExitEarly;
// only Failed gives kExitError.
INSTANTIATE_TEST_SUITE_P(End, ExitCodes,
                         testing::Values(ExitCase{"Completed", RunOutcome::End::Done, kExitDone},
                                         ExitCase{"NothingToConvert", RunOutcome::End::NothingToConvert, kExitEarly},
                                         ExitCase{"AnsweredNo", RunOutcome::End::Declined, kExitEarly},
                                         ExitCase{"Stopped", RunOutcome::End::Stopped, kExitEarly},
                                         ExitCase{"RefusedText", RunOutcome::End::Refused, kExitEarly},
                                         ExitCase{"RunTimeError", RunOutcome::End::Failed, kExitError}),
                         test::CaseName());

// Filled cells are truncated rather than rounded: 3 of 12 in 10 cells is 2.5, so two '#' appear,
// and the percent is 25. For 32766 of 32767 in 20 cells the exact 19.9994 gives 19 cells and
// 99.997% shows as 99. A zero total gives an empty string instead of dividing by zero.
TEST(ProgressBarTest, FillsInProportionToTheFilesDone) {
  EXPECT_EQ(ProgressBar(0, 12, 10), "[----------]   0%");
  EXPECT_EQ(ProgressBar(3, 12, 10), "[##--------]  25%");
  EXPECT_EQ(ProgressBar(12, 12, 10), "[##########] 100%");
  EXPECT_EQ(ProgressBar(32766, 32767, 20), "[###################-]  99%");
  EXPECT_EQ(ProgressBar(1, 0, 10), "");
}

TEST(FormatMessageTest, ShowsTheTitleTheLinesAndTheFile) {
  // Windows line breaks inside the text become "\n", and the file, when given, is added as its own
  // bracketed line.
  EXPECT_EQ(FormatMessage(u"警告！", u"找不到文件！\r\n/home/u/docs", u"/home/u/docs/a.txt"),
            "【警告！】找不到文件！\n/home/u/docs\n（正在转换的文件：/home/u/docs/a.txt）\n");
  // A text ending in "\r\n" produces only one final newline, and an empty file adds no file line.
  EXPECT_EQ(FormatMessage(u"警告！", u"文件 a.html 已经存在！是否覆盖？\r\n", u""),
            "【警告！】文件 a.html 已经存在！是否覆盖？\n");
}

TEST(ParseAnswerTest, KnowsYesAndNoInBothLanguages) {
  // Surrounding spaces and a trailing "\r" are ignored, and case does not matter; "yn" and "是否"
  // are rejected as neither answer.
  for (const char* yes : {"y", "Y", "yes", " 是 ", "YES\r"}) EXPECT_EQ(ParseAnswer(yes), quill::Answer::Yes) << yes;
  for (const char* no : {"n", "No", "否"}) EXPECT_EQ(ParseAnswer(no), quill::Answer::No) << no;
  for (const char* neither : {"", "ja", "yn", "是否"}) EXPECT_EQ(ParseAnswer(neither), std::nullopt) << neither;
  // "All" only where the question offers it.
  for (const char* all : {"a", "A", "all", "全部是"}) {
    // The second argument says whether the question offers "all"; without it the same inputs parse
    // as no answer.
    EXPECT_EQ(ParseAnswer(all, true), quill::Answer::YesToAll) << all;
    EXPECT_EQ(ParseAnswer(all), std::nullopt) << all;
  }
  // Offering "all" does not change how a plain yes is read.
  EXPECT_EQ(ParseAnswer("y", true), quill::Answer::Yes);
}

struct Base64Case {
  const char* name;
  std::string bytes;
  std::string base64;
};

class Base64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, IsTheStandardFormWithPadding) { EXPECT_EQ(Base64(GetParam().bytes), GetParam().base64); }

// Standard Base64 with '=' padding: one byte "f" gives "Zg==", two give one '=', three give none.
// Bytes at or above 0x80 are encoded as bytes, with no text conversion.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Test,
                         testing::Values(Base64Case{"Empty", "", ""}, Base64Case{"One", "f", "Zg=="},
                                         Base64Case{"Two", "fo", "Zm8="}, Base64Case{"Three", "foo", "Zm9v"},
                                         Base64Case{"Six", "foobar", "Zm9vYmFy"},
                                         Base64Case{"HighBytes", "\xB2\xE2\xFF", "suL/"}),
                         test::CaseName());

TEST(JsonLinesTest, AUtf8NameIsShownAsItIs) {
  PageReport report;
  report.source = u"/d/中文.txt";
  report.page = u"/d/中文.html";
  report.bytes = 42;
  report.form = TextForm::Gb18030;
  report.choice = FormChoice::Detection;
  const std::string line = JsonPageLine(report);
  // A record must be exactly one line: its only newline is the last character, so a reader can
  // split the output on newlines.
  ASSERT_TRUE(line.ends_with("\n"));
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const nlohmann::json object = nlohmann::json::parse(line);  // strict UTF-8
  EXPECT_EQ(object["source"], "/d/中文.txt");
  EXPECT_EQ(object["page"], "/d/中文.html");
  // The *_base64 fields appear only for names that are not valid UTF-8, so a UTF-8 name leaves
  // them out.
  EXPECT_FALSE(object.contains("source_base64"));
  EXPECT_FALSE(object.contains("page_base64"));
  EXPECT_EQ(object["kind"], "text");
  EXPECT_EQ(object["action"], "written");
  EXPECT_EQ(object["bytes"], 42);
  EXPECT_EQ(object["encoding"], "gb18030");
  EXPECT_EQ(object["encoding_chosen_by"], "detection");
}

TEST(JsonLinesTest, ErrorAndEndLinesParse) {
  // The message keeps its "\r\n" as text inside the JSON string, and an empty file becomes JSON
  // null instead of "".
  const nlohmann::json error = nlohmann::json::parse(JsonErrorLine(53, u"找不到文件！\r\n/d", u""));
  EXPECT_EQ(error["event"], "error");
  EXPECT_EQ(error["number"], 53);
  EXPECT_EQ(error["message"], "找不到文件！\r\n/d");
  EXPECT_TRUE(error["file"].is_null());

  PageTally tally;
  tally.files = 3;
  tally.written = 2;
  tally.skipped = 1;
  const nlohmann::json end =
      nlohmann::json::parse(JsonEndLine(RunOutcome{RunOutcome::End::Declined, std::nullopt}, 1, tally, 0.25));
  EXPECT_EQ(end["outcome"], "declined");
  EXPECT_EQ(end["exit"], 1);
  EXPECT_EQ(end["files"], 3);
  EXPECT_EQ(end["written"], 2);
  EXPECT_EQ(end["skipped"], 1);
  EXPECT_EQ(end["seconds"], 0.25);
}

}  // namespace
}  // namespace quill::cli
