// The console program's batch options as a user runs them, on real temporary
// folders: --dry-run, --update, --json, --index, --quiet, and how they combine.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "batch.h"
#include "cli/json_lines.h"
#include "files/tree.h"
#include "picture/picture_fixtures.h"
#include "support/case_name.h"
#include "support/file_state.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Actions;
using test::Below;
using test::Gif;
using test::Json;
using test::JsonLines;
using test::QuietTest;
using test::Result;
using test::RunCli;
using test::SetTime;

// ---------------------------------------------------------------------------
// Dry run: lists what a run would do, changes nothing, asks nothing.

struct DryRunCase {
  const char* name;
  std::vector<std::string> options;
  std::string out;  // with "@" for the folder
  int code;
};

class DryRunTest : public testing::TestWithParam<DryRunCase> {
 protected:
  void SetUp() override {
    dir.Write("a.txt", "text");
    dir.Write("a.html", "old page");
    dir.Write("b10.gif", Gif(2, 2));
    dir.Write("b9.gif", Gif(2, 2));
    dir.Write("sub/c.txt", "more");
    SetTime(dir, "a.txt", 1000);
    SetTime(dir, "a.html", 2000);
    // What a killed run left behind: a real run removes it, a dry run must
    // not. Its process has ended.
    const unsigned long ended = test::RunProcess(QUILL_CLI_PATH, {"--version"}).id;
    const std::string leftover = ".quillmere-" + std::to_string(ended) + "-0123456789abcdef.tmp";
    dir.Write(leftover, "part of a page");
    SetTime(dir, leftover, 1000);
  }
  test::TempDir dir;
};

TEST_P(DryRunTest, ListsThePagesAndChangesNothing) {
  const test::TreeSnapshot before = test::TakeSnapshot(dir.Path());
  const Result r = RunCli(GetParam().options, dir);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  EXPECT_EQ(test::ChangedPaths(before, test::TakeSnapshot(dir.Path())), std::vector<std::string>{});
  EXPECT_EQ(r.out, test::WithFolder(GetParam().out, dir));
  EXPECT_EQ(r.err.find("是否覆盖"), std::string::npos) << r.err;  // nothing asked
}

INSTANTIATE_TEST_SUITE_P(
    Options, DryRunTest,
    testing::Values(
        DryRunCase{"Plain",
                   {"--dry-run"},
                   "将覆盖 @/a.html（来自 @/a.txt，网页已经存在，会询问是否覆盖）\n"
                   "将写入 @/b9.html（来自 @/b9.gif）\n"
                   "将写入 @/b10.html（来自 @/b10.gif）\n"
                   "将写入 @/sub/c.html（来自 @/sub/c.txt）\n",
                   0},
        DryRunCase{"WithUpdate",
                   {"--update", "--dry-run"},
                   "跳过   @/a.html（来自 @/a.txt，网页不比源文件旧）\n"
                   "将写入 @/b9.html（来自 @/b9.gif）\n"
                   "将写入 @/b10.html（来自 @/b10.gif）\n"
                   "将写入 @/sub/c.html（来自 @/sub/c.txt）\n",
                   0},
        DryRunCase{"FlatWithIndex",
                   {"--dry-run", "--flat", "--index=toc.htm", "--no"},
                   "将覆盖 @/a.html（来自 @/a.txt，网页已经存在，会询问是否覆盖）\n"
                   "将写入 @/b9.html（来自 @/b9.gif）\n"
                   "将写入 @/b10.html（来自 @/b10.gif）\n"
                   "将写入 @/toc.htm（索引页）\n",
                   0},
        DryRunCase{"IndexClash", {"--dry-run", "--index=c.html"}, "", 2}),
    test::CaseName());

TEST(DryRunEnds, AsTheRunWouldBeforeItsFirstPage) {
  test::TempDir empty;
  empty.Write("notes.doc", "x");
  EXPECT_EQ(RunCli({"--dry-run"}, empty).code, 1);

  // One file more than a run can count, in folders of 2,048 (Wine makes a
  // file the slower the more a folder holds).
  test::TempDir many;
  for (int folder = 0; folder < 16; ++folder) {
    many.MakeDir(std::to_string(folder));
    for (int i = 0; i < 2048; ++i) test::Touch(many.Path() / std::to_string(folder) / (std::to_string(i) + ".txt"));
  }
  const Result r = RunCli({"--dry-run"}, many);
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("溢出 错误 6"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------
// Update: a page at least as new as its source is left as it stands.

struct UpdateCase {
  const char* name;
  time_t pageSeconds;
  long pageNanoseconds;
  std::vector<std::string> options;
  int code;
  bool replaced;
  bool asked;
};

class UpdateTest : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateTest, SkipsExactlyThePagesNotOlderThanTheirSource) {
  const UpdateCase& c = GetParam();
  test::TempDir dir;
  dir.Write("a.txt", "new text");
  dir.Write("a.html", "old page");
  SetTime(dir, "a.txt", 1000, 500);
  SetTime(dir, "a.html", c.pageSeconds, c.pageNanoseconds);
  std::vector<std::string> args{"-u"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Result r = RunCli(args, dir);
  EXPECT_EQ(r.code, c.code) << r.err;
  EXPECT_EQ(dir.Read("a.html") != "old page", c.replaced);
  EXPECT_EQ(r.err.find("是否覆盖") != std::string::npos, c.asked) << r.err;
  if (!c.asked) {
    EXPECT_EQ(r.err, "请等待……\n总文件数 1 正在转换第 1 文件（已跳过 0 个）\n已经干完！（已跳过 1 个）\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Times, UpdateTest,
    testing::Values(UpdateCase{"PageNewer", 2000, 0, {"--no"}, 0, false, false},
                    UpdateCase{"PageSameTime", 1000, 500, {"--no"}, 0, false, false},
                    UpdateCase{"PageOlderByNanoseconds", 1000, 499, {"--yes"}, 0, true, true},
                    UpdateCase{"PageOlderAnswerNo", 900, 0, {"--no"}, 1, false, true},
                    UpdateCase{"PageOlderQuestionOnItsOwn", 900, 0, {}, 1, false, true}),
    test::CaseName());

struct SharedPageCase {
  const char* name;
  time_t pageSeconds;
  std::vector<std::string> actions;  // a.gif comes before a.txt
};

class UpdateSharedPageTest : public testing::TestWithParam<SharedPageCase> {};

// a.gif and a.txt both make a.html: each compares with the page as it stands
// when its turn comes.
TEST_P(UpdateSharedPageTest, ComparesEachSourceWithThePageAsItStandsThen) {
  test::TempDir dir;
  dir.Write("a.gif", Gif(3, 4));
  dir.Write("a.txt", "text");
  dir.Write("a.html", "old page");
  SetTime(dir, "a.gif", 1000);
  SetTime(dir, "a.txt", 1500);
  SetTime(dir, "a.html", GetParam().pageSeconds);
  const Result r = RunCli({"-u", "--yes", "--json"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Actions(JsonLines(r.out), dir), GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(Times, UpdateSharedPageTest,
                         testing::Values(SharedPageCase{"BetweenThem", 1200, {"skipped a.html", "replaced a.html"}},
                                         SharedPageCase{"OlderThanBoth", 500, {"replaced a.html", "skipped a.html"}}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// JSON Lines: every line parses and tells what was written.

TEST(JsonTest, EveryLineParsesAndMatchesThePagesWritten) {
  test::TempDir dir;
  dir.Write("第10章.txt", "\xEF\xBB\xBF十");
  dir.Write("第2章.txt", "\xD6\xD0");  // code page 936
  dir.Write("p.gif", Gif(30, 20));
  dir.Write("e.txt", "");
  dir.Write("sub/\U0001F600.txt", "x");
  const Result r = RunCli({"--json", "-e", "utf-8"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(Actions(lines, dir), (std::vector<std::string>{"written e.html", "written p.html", "written 第2章.html",
                                                           "written 第10章.html", "written sub/\U0001F600.html"}));
  const char* sources[] = {"e.txt", "p.gif", "第2章.txt", "第10章.txt", "sub/\U0001F600.txt"};
  for (size_t k = 0; k < 5; ++k) {
    const std::string page = lines[k]["page"].get<std::string>();
    EXPECT_EQ(lines[k]["bytes"], fs::file_size(test::Utf8Path(page))) << page;
    EXPECT_EQ(Below(dir, lines[k]["source"].get<std::string>()), sources[k]);
  }
  EXPECT_EQ(lines[0]["encoding"], nullptr);  // an empty text is not read
  EXPECT_EQ(lines[1]["format"], "gif");
  EXPECT_EQ(lines[1]["width"], 30);
  EXPECT_EQ(lines[1]["height"], 20);
  EXPECT_EQ(lines[1]["orientation"], 1);
  EXPECT_EQ(lines[2]["encoding"], "gb18030");
  EXPECT_EQ(lines[2]["encoding_chosen_by"], "detection");
  EXPECT_EQ(lines[3]["encoding"], "utf-8-bom");
  EXPECT_EQ(lines[3]["encoding_chosen_by"], "mark");

  const Json& end = lines[5];
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["outcome"], "done");
  EXPECT_EQ(end["exit"], 0);
  EXPECT_EQ(end["files"], 5);
  EXPECT_EQ(end["written"], 5);
  EXPECT_TRUE(end["seconds"].is_number());
}

// --from reads a text without a mark as named; a marked text still goes by
// its mark.
TEST(JsonTest, FromNamesTheReadingOfTextsWithoutAMark) {
  test::TempDir dir;
  dir.Write("a.txt", "\xA4\xA4\xA4\xE5");          // 中文 in Big5, too short to detect
  dir.Write("b.txt", "\xEF\xBB\xBF\xE4\xB8\xAD");  // marked UTF-8
  const Result r = RunCli({"--json", "-e", "utf-8", "--from", "big5"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0]["encoding"], "big5");
  EXPECT_EQ(lines[0]["encoding_chosen_by"], "option");
  EXPECT_NE(dir.Read("a.html").find("中文"), std::string::npos);
  EXPECT_EQ(lines[1]["encoding"], "utf-8-bom");
  EXPECT_EQ(lines[1]["encoding_chosen_by"], "mark");
}

// A second run over converted pages: a page that would come out the same is
// left as it is (the same file) with a new modification time, reported and
// counted apart from the replaced ones; the summary counts it too, a dry run
// cannot know it, and --update then counts the page as current.
TEST(UnchangedTest, APageThatWouldNotChangeIsLeftAsItIs) {
  test::TempDir dir;
  dir.Write("a.txt", "text");
  dir.Write("b.txt", "more");
  dir.Write("p.gif", Gif(30, 20));
  ASSERT_EQ(RunCli({}, dir).code, 0);
  dir.Write("b.txt", "changed");
  test::SetModified(dir.Path() / "a.html", 1'000'000'000);
  test::SetModified(dir.Path() / "a.txt", 1'100'000'000);
  const test::FileIdentity a = test::IdentityOf(dir.Path() / "a.html");
  const std::string aPage = dir.Read("a.html");

  const Result dry = RunCli({"--dry-run", "--json"}, dir);
  EXPECT_EQ(
      Actions(JsonLines(dry.out), dir),
      (std::vector<std::string>{"would-replace a.html", "would-replace b.html", "would-replace p.html"}));

  const Result r = RunCli({"-y", "-q", "--json"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = JsonLines(r.out);
  EXPECT_EQ(Actions(lines, dir),
            (std::vector<std::string>{"unchanged a.html", "replaced b.html", "unchanged p.html"}));
  EXPECT_EQ(lines[0]["bytes"], aPage.size());
  EXPECT_EQ(lines.back()["replaced"], 1);
  EXPECT_EQ(lines.back()["unchanged"], 2);
  EXPECT_EQ(lines.back()["written"], 0);
  EXPECT_TRUE(test::IdentityOf(dir.Path() / "a.html") == a);
  EXPECT_EQ(dir.Read("a.html"), aPage);
  EXPECT_NE(dir.Read("b.html").find("changed"), std::string::npos);

  const Result summary = RunCli({"-y", "-q"}, dir);
  EXPECT_TRUE(summary.err.ends_with("\n已经干完！（3 个网页没有变化，保留原样）\n")) << summary.err;

  const Result update = RunCli({"-u", "--json"}, dir);
  EXPECT_EQ(Actions(JsonLines(update.out), dir),
            (std::vector<std::string>{"skipped a.html", "skipped b.html", "skipped p.html"}));
}

TEST_P(QuietTest, LeavesOutTheStatusLines) {
  const test::QuietCase& c = GetParam();
  test::TempDir dir;
  c.setup(dir);
  const Result r = RunCli(c.options, dir);
  EXPECT_EQ(r.code, c.code) << r.err;
  if (c.broken != nullptr) {
    // The error's message alone: its number is the platform's.
    EXPECT_TRUE(r.err.starts_with("【警告！】")) << r.err;
    EXPECT_NE(r.err.find(" 错误 "), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n（正在转换的文件：" + test::PathBytes(dir.Path() / c.broken) + "）\n")) << r.err;
    EXPECT_EQ(std::ranges::count(r.err, '\n'), 2) << r.err;
  } else {
    EXPECT_EQ(r.err, c.err);
  }
  const bool json = std::ranges::find(c.options, "--json") != c.options.end();
  if (!json) {
    EXPECT_EQ(r.out, "");
    return;
  }
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["exit"], c.code);
  if (c.broken != nullptr) {
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["event"], "error");
    EXPECT_EQ(lines[0]["file"], test::PathBytes(dir.Path() / c.broken));
    EXPECT_TRUE(r.err.find(" 错误 " + lines[0]["number"].dump() + "\n") != std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, QuietTest,
    testing::Values(test::QuietCase{"SummaryOnly", {"-q"}, test::WriteText, nullptr, "已经干完！\n", 0},
                    test::QuietCase{"JsonQuietNothingOnStandardError", {"--json", "--quiet"}, test::WriteText,
                                    nullptr, "", 0}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Index pages: asked about and updated like pages. That they are well-formed
// and their links resolve, Linux builds check by parsing them as XML
// (batch_posix_test.cpp); that Windows writes the same bytes, the golden
// pages (golden_test.cpp).

struct ExistingIndexCase {
  const char* name;
  std::vector<std::string> options;  // for the second run
  int code;
  std::string action;  // of the index in the second run, empty when none
};

class ExistingIndexTest : public testing::TestWithParam<ExistingIndexCase> {};

TEST_P(ExistingIndexTest, IsTreatedLikeAnExistingPage) {
  test::TempDir dir;
  dir.Write("a.txt", "text");
  ASSERT_EQ(RunCli({"--index"}, dir).code, 0);
  const std::string first = dir.Read("index.html");
  dir.Write("b.txt", "new");
  std::vector<std::string> args{"--index", "--json"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const Result r = RunCli(args, dir);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  std::string action;
  for (const std::string& a : Actions(JsonLines(r.out), dir)) {
    if (a.ends_with(" index.html")) action = a.substr(0, a.size() - 11);
  }
  EXPECT_EQ(action, GetParam().action);
  EXPECT_EQ(dir.Read("index.html") == first, action != "replaced");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExistingIndexTest,
    testing::Values(ExistingIndexCase{"No", {"-n"}, 1, ""},  // the run ends at a.html already
                    ExistingIndexCase{"Yes", {"-y"}, 0, "replaced"},
                    ExistingIndexCase{"UpdateListsTheNewPage", {"-u"}, 1, ""},  // asked, and standard input says No
                    ExistingIndexCase{"UpdateYes", {"-u", "-y"}, 0, "replaced"}),
    test::CaseName());

TEST(IndexUpdateTest, AnIndexThatWouldNotChangeIsSkipped) {
  test::TempDir dir;
  dir.Write("a.txt", "text");
  dir.Write("sub/b.txt", "text");
  ASSERT_EQ(RunCli({"--index"}, dir).code, 0);
  const Result r = RunCli({"--index", "-u", "--json"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Actions(JsonLines(r.out), dir), (std::vector<std::string>{"skipped a.html", "skipped sub/b.html",
                                                                      "skipped index.html", "skipped sub/index.html"}));
  EXPECT_EQ(r.err.find("是否覆盖"), std::string::npos) << r.err;
}

TEST(IndexClashTest, EndsTheRunBeforeAnythingIsWritten) {
  test::TempDir dir;
  dir.Write("a.txt", "text");
  dir.Write("sub/index.txt", "would make index.html");
  const test::TreeSnapshot before = test::TakeSnapshot(dir.Path());
  const Result r = RunCli({"--index", "--yes"}, dir);
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】索引页 " + test::PathBytes(dir.Path() / "sub" / "index.html") + " 会与 " +
                       test::PathBytes(dir.Path() / "sub" / "index.txt") + " 的网页同名，没有写任何网页 错误 58"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::ChangedPaths(before, test::TakeSnapshot(dir.Path())), std::vector<std::string>{});
}

// A reader run's contents pages follow the index pages' rules: none after
// an early end, replaced after the question, skipped by --update when they
// would not change.
TEST(ReaderContentsTest, FollowTheIndexPagesRules) {
  test::TempDir dir;
  dir.Write("a.txt", "text");
  dir.Write("b.txt", "text");
  dir.Write("b.html", "in the way");
  EXPECT_EQ(RunCli({"--reader", "-n"}, dir).code, 1);
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_FALSE(dir.Exists("index.html"));

  ASSERT_EQ(RunCli({"--reader", "-y"}, dir).code, 0);
  EXPECT_NE(dir.Read("a.html").find("<a href=\"index.html\" rel=\"contents\">"), std::string::npos);
  EXPECT_NE(dir.Read("index.html").find("<a href=\"b.html\">b</a>"), std::string::npos);

  const Result r = RunCli({"--reader", "-u", "--json"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Actions(JsonLines(r.out), dir),
            (std::vector<std::string>{"skipped a.html", "skipped b.html", "skipped index.html"}));
}

}  // namespace
}  // namespace quill
