// The console program's batch options as a user runs them, on real temporary
// folders: --dry-run, --update, --json, --index, --quiet, and how they combine.

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/json_lines.h"
#include "files/tree.h"
#include "files/tree_posix.h"
#include "support/tree_snapshot.h"
#include "picture/picture_fixtures.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Result = test::ProcessResult;

Result RunCli(std::vector<std::string> args, const test::TempDir& dir) {
  args.push_back(dir.Path().string());
  return test::RunProcess(QUILL_CLI_PATH, args);
}

// A GIF header of the given size: the probe needs nothing more.
std::string Gif(uint16_t width, uint16_t height) { return test::Gif(width, height, 0); }

// Sets a file's modification time to `seconds` and `nanoseconds` after the epoch.
void SetTime(const test::TempDir& dir, const std::string& relative, time_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.Path() / relative).c_str(), times, 0), 0) << relative;
}

// Every line of standard output as a JSON object; a line that does not parse
// fails the test.
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
    }
  }
  EXPECT_EQ(start, out.size()) << "output does not end with a line break";
  return lines;
}

// The pages events, as "action relative-page" (relative to `dir`).
std::vector<std::string> Actions(const std::vector<Json>& lines, const test::TempDir& dir) {
  const std::string root = dir.Path().string() + "/";
  std::vector<std::string> actions;
  for (const Json& line : lines) {
    if (line["event"] != "page") continue;
    const std::string page = line["page"];
    actions.push_back(line["action"].get<std::string>() + " " + page.substr(root.size()));
  }
  return actions;
}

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
    // What a killed run left behind: a real run removes it, a dry run must not.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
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
  std::string want = GetParam().out;
  for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, dir.Path().string());
  EXPECT_EQ(r.out, want);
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

  test::TempDir many;
  for (int i = 0; i < 32768; ++i) test::Touch(many.Path() / (std::to_string(i) + ".txt"));
  const Result r = RunCli({"--dry-run", "--flat"}, many);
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

// A link out of the folder is named in the JSON output, and only there.
TEST(JsonTest, LinksPassedOverAreNamedBeforeTheEnd) {
  test::TempDir outside;
  outside.Write("secret.txt", "private");
  test::TempDir dir;
  dir.Write("a.txt", "text");
  fs::create_symlink(outside.Path() / "secret.txt", dir.Path() / "notes.txt");

  const Result plain = RunCli({"--flat"}, dir);
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(plain.err.find("【注意】有 1 个链接指向所选文件夹以外的文件，已跳过，没有转换。"), std::string::npos)
      << plain.err;

  fs::remove(dir.Path() / "a.html");
  const Result r = RunCli({"--json", "--quiet", "--flat"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[1]["event"], "link");
  EXPECT_EQ(lines[1]["action"], "passed-over");
  EXPECT_EQ(lines[1]["path"], (dir.Path() / "notes.txt").string());
  EXPECT_EQ(lines[2]["event"], "end");
  EXPECT_FALSE(dir.Exists("notes.html"));
}

TEST(JsonTest, EveryLineParsesAndMatchesThePagesWritten) {
  test::TempDir dir;
  dir.Write("第10章.txt", "\xEF\xBB\xBF十");
  dir.Write("第2章.txt", "\xD6\xD0");  // code page 936
  dir.Write("p.gif", Gif(30, 20));
  dir.Write("e.txt", "");
  dir.Write("sub/\xB2\xE2.txt", "x");  // a name that is not UTF-8
  const Result r = RunCli({"--json", "-e", "utf-8"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(Actions(lines, dir), (std::vector<std::string>{"written e.html", "written p.html", "written 第2章.html",
                                                           "written 第10章.html", "written sub/\uFFFD\uFFFD.html"}));
  for (size_t k = 0; k < 5; ++k) {
    const Json& line = lines[k];
    const std::string page = line.contains("page_base64") ? "" : line["page"].get<std::string>();
    if (!page.empty()) {
      EXPECT_EQ(line["bytes"], fs::file_size(page)) << page;
    }
  }
  EXPECT_EQ(lines[0]["encoding"], nullptr);  // an empty text is not read
  EXPECT_EQ(lines[1]["format"], "gif");
  EXPECT_EQ(lines[1]["width"], 30);
  EXPECT_EQ(lines[1]["height"], 20);
  EXPECT_EQ(lines[1]["orientation"], 1);
  EXPECT_EQ(lines[2]["encoding"], "cp936");
  EXPECT_EQ(lines[3]["encoding"], "utf-8-bom");
  // The name that is not UTF-8 comes back exactly from its base64 field.
  const std::string bytes = (dir.Path() / "sub/\xB2\xE2.html").string();
  EXPECT_EQ(lines[4]["page_base64"], cli::Base64(bytes));
  EXPECT_EQ(lines[4]["bytes"], fs::file_size(bytes));

  const Json& end = lines[5];
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["outcome"], "done");
  EXPECT_EQ(end["exit"], 0);
  EXPECT_EQ(end["files"], 5);
  EXPECT_EQ(end["written"], 5);
  EXPECT_TRUE(end["seconds"].is_number());
}

struct QuietCase {
  const char* name;
  std::vector<std::string> options;
  bool brokenPage;  // a.html links to nowhere: a run-time error
  std::string err;  // all of standard error, without a broken page
  int code;
};

class QuietTest : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietTest, LeavesOutTheStatusLines) {
  const QuietCase& c = GetParam();
  test::TempDir dir;
  dir.Write("a.txt", "text");
  if (c.brokenPage) fs::create_symlink("nowhere", dir.Path() / "a.html");
  const Result r = RunCli(c.options, dir);
  EXPECT_EQ(r.code, c.code) << r.err;
  if (c.brokenPage) {
    // The error's message alone: its number is the platform's.
    EXPECT_TRUE(r.err.starts_with("【警告！】")) << r.err;
    EXPECT_NE(r.err.find(" 错误 "), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n（正在转换的文件：" + dir.Path().string() + "/a.txt）\n")) << r.err;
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
  if (c.brokenPage) {
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["event"], "error");
    EXPECT_EQ(lines[0]["file"], dir.Path().string() + "/a.txt");
    EXPECT_TRUE(r.err.find(" 错误 " + lines[0]["number"].dump() + "\n") != std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, QuietTest,
    testing::Values(QuietCase{"SummaryOnly", {"-q"}, false, "已经干完！\n", 0},
                    QuietCase{"SilentAnErrorAndNoSummary", {"--silent"}, true, "", 2},
                    QuietCase{"JsonQuietNothingOnStandardError", {"--json", "--quiet"}, false, "", 0},
                    QuietCase{"JsonQuietOnlyTheError", {"--json", "--quiet"}, true, "", 2}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Index pages: well-formed whatever the names hold, every link to a file.

// Percent-decoding of a link.
std::string Unescape(const std::string& link) {
  std::string out;
  for (size_t k = 0; k < link.size(); ++k) {
    if (link[k] == '%' && k + 2 < link.size()) {
      out.push_back(static_cast<char>(std::stoi(link.substr(k + 1, 2), nullptr, 16)));
      k += 2;
    } else {
      out.push_back(link[k]);
    }
  }
  return out;
}

void CollectLinks(xmlNode* node, std::vector<std::string>& links) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      for (const char* attribute : {"href", "src"}) {
        if (xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute))) {
          links.emplace_back(reinterpret_cast<const char*>(value));
          xmlFree(value);
        }
      }
    }
    CollectLinks(node->children, links);
  }
}

// Parses the index at `path` as XML in `encoding` and checks that each of its
// links names a file beside it or below it. Returns the links, in order.
std::vector<std::string> CheckIndex(const fs::path& path, const char* encoding) {
  const std::string bytes = test::ReadBytes(path);
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                              XML_PARSE_NONET | XML_PARSE_NOWARNING);
  std::vector<std::string> links;
  EXPECT_NE(doc, nullptr) << path << " is not well-formed";
  if (doc == nullptr) return links;
  CollectLinks(xmlDocGetRootElement(doc), links);
  xmlFreeDoc(doc);
  for (const std::string& link : links) {
    EXPECT_EQ(link.find_first_of(" <>\"&"), std::string::npos) << link;
    EXPECT_TRUE(fs::is_regular_file(path.parent_path() / Unescape(link))) << path << ": " << link;
  }
  return links;
}

struct IndexCase {
  const char* name;
  const char* encoding;  // the option
  const char* xmlEncoding;
};

class IndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexTest, EveryIndexIsWellFormedAndEveryLinkResolves) {
  test::TempDir dir;
  dir.Write("R&D \"q\" <1>.txt", "a < b");
  dir.Write("50% off #1?.txt", "x");
  dir.Write("p10.gif", Gif(300, 200));
  dir.Write("p9.gif", Gif(40, 30));
  dir.Write("第2章/第10节.txt", "x");
  dir.Write("第2章/第2节.txt", "x");
  dir.Write("deep/er/x.txt", "x");
  dir.Write("bad/\xB2\xE2.txt", "x");
  dir.Write("empty/notes.doc", "x");
  const Result r = RunCli({"--index", "-e", GetParam().encoding}, dir);
  ASSERT_EQ(r.code, 0) << r.err;

  const std::vector<std::string> root = CheckIndex(dir.Path() / "index.html", GetParam().xmlEncoding);
  EXPECT_EQ(root, (std::vector<std::string>{"bad/index.html", "deep/index.html",
                                            "%E7%AC%AC2%E7%AB%A0/index.html", "50%25%20off%20%231%3F.html",
                                            "p9.html", "p9.gif", "p10.html", "p10.gif",
                                            "R%26D%20%22q%22%20%3C1%3E.html"}));
  EXPECT_EQ(CheckIndex(dir.Path() / "第2章/index.html", GetParam().xmlEncoding),
            (std::vector<std::string>{"%E7%AC%AC2%E8%8A%82.html", "%E7%AC%AC10%E8%8A%82.html"}));
  EXPECT_EQ(CheckIndex(dir.Path() / "deep/index.html", GetParam().xmlEncoding),
            (std::vector<std::string>{"er/index.html"}));
  CheckIndex(dir.Path() / "deep/er/index.html", GetParam().xmlEncoding);
  EXPECT_EQ(CheckIndex(dir.Path() / "bad/index.html", GetParam().xmlEncoding),
            (std::vector<std::string>{"%B2%E2.html"}));
  EXPECT_FALSE(dir.Exists("empty/index.html"));  // no page there

  const std::string page = dir.Read("index.html");
  EXPECT_NE(page.find("<img src=\"p10.gif\" width=\"160\" height=\"107\" alt=\"p10\" />"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"p9.gif\" width=\"40\" height=\"30\" alt=\"p9\" />"), std::string::npos);
  EXPECT_NE(page.find(">R&amp;D &quot;q&quot; &lt;1&gt;</a>"), std::string::npos);
  EXPECT_NE(page.find(std::string("charset=") + GetParam().encoding), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Encodings, IndexTest,
                         testing::Values(IndexCase{"Utf8", "utf-8", "UTF-8"}, IndexCase{"Gb2312", "gb2312", "GBK"}),
                         test::CaseName());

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
  EXPECT_NE(r.err.find("【警告！】索引页 " + dir.Path().string() + "/sub/index.html 会与 " + dir.Path().string() +
                       "/sub/index.txt 的网页同名，没有写任何网页 错误 58"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::ChangedPaths(before, test::TakeSnapshot(dir.Path())), std::vector<std::string>{});
}

}  // namespace
}  // namespace quill
