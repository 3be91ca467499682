// The console program on what only POSIX systems have: a page path that is
// a link to nowhere or to a device, a terminal (a pseudo-terminal) to ask
// on, and signals whose delivery a test can wait for.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::CliTest;
using test::Result;
using test::RunCli;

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

// What the question before a page is replaced waits for.
constexpr char kQuestion[] = "是/全部是/否（y/a/n）：";

// Runs the program on a terminal of type `term`, typing the next of `answers`
// each time the question waits for one (nothing once they are used up).
Result RunOnTerminal(const std::vector<std::string>& args, std::vector<std::string> answers,
                     const std::string& term = "xterm") {
  return test::RunOnTerminal(
      QUILL_CLI_PATH, args, kQuestion,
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
  EXPECT_NE(r.err.find(std::string(kQuestion) + "maybe"), std::string::npos) << r.err;  // asked again
  EXPECT_NE(r.err.find("\r\033[K总文件数 2 正在转换第 2 文件  [##########----------]  50%"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\r\033[K已经干完！\a"), std::string::npos) << r.err;
}

// "a" (yes to all) on the first question replaces every page of the run
// without asking again; the next run asks again.
TEST_F(CliTest, OnATerminalAnAnswersEveryQuestionOfTheRun) {
  for (const char* name : {"a", "b", "sub/c"}) {
    dir.Write(std::string(name) + ".txt", name);
    dir.Write(std::string(name) + ".html", "old page");
  }
  const auto questions = [](const std::string& err) {
    size_t count = 0;
    for (size_t at = err.find(kQuestion); at != std::string::npos; at = err.find(kQuestion, at + 1)) ++count;
    return count;
  };
  Result r = RunOnTerminal({Folder()}, {"a"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(questions(r.err), 1u) << r.err;
  for (const char* page : {"a.html", "b.html", "sub/c.html"}) EXPECT_NE(dir.Read(page), "old page") << page;

  dir.Write("b.html", "old page");
  r = RunOnTerminal({Folder()}, {"y", "n"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(questions(r.err), 2u) << r.err;
  EXPECT_EQ(dir.Read("b.html"), "old page");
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

// Linux only: a second Ctrl-C counts when it comes once the first one's
// handler has run, which a POSIX system lets the test see. On Windows each
// Ctrl-C is handled on a thread of its own whenever the system starts it,
// and the run may have ended on the first before the second's thread runs.
//
// The first Ctrl-C stops the run within a few lines, so on a busy machine the
// test may be held up long enough that the program has already ended on it
// (status 1, the run stopped) when the second comes: that attempt says
// nothing of the second Ctrl-C, and the test tries again. Any other status
// fails at once.
TEST_F(CliTest, SecondCtrlCEndsTheProgramAtOnce) {
  test::WriteLongText(dir);
  Result r;
  for (int attempt = 0; attempt < 5; ++attempt) {
    test::CliProcess cli({Folder()});
    ASSERT_TRUE(cli.WaitForError("总文件数 1 正在转换第 1 文件\n"));
    cli.Signal(SIGINT);
    cli.WaitUntilDelivered();
    cli.Signal(SIGINT);
    r = cli.Finish();
    EXPECT_FALSE(dir.Exists("long.html"));
    if (r.code != 1) break;
  }
  EXPECT_EQ(r.code, 130) << r.err;
}

}  // namespace
}  // namespace quill
