// The batch options on what only POSIX systems have: links out of the
// folder, names that are not UTF-8, a page path that links to nowhere; and
// every index page parsed as XML with libxml2, which only the Linux build
// has.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch.h"
#include "cli/json_lines.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Gif;
using test::Json;
using test::JsonLines;
using test::QuietTest;
using test::Result;
using test::RunCli;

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

// The name that is not UTF-8 is shown with U+FFFD, and comes back exactly
// from its base64 field.
TEST(JsonTest, ANameThatIsNotUtf8KeepsItsBytesInBase64) {
  test::TempDir dir;
  dir.Write("sub/\xB2\xE2.txt", "x");
  const Result r = RunCli({"--json", "-e", "utf-8"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<Json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(test::Actions(lines, dir), std::vector<std::string>{"written sub/\uFFFD\uFFFD.html"});
  const std::string bytes = (dir.Path() / "sub/\xB2\xE2.html").string();
  EXPECT_EQ(lines[0]["page_base64"], cli::Base64(bytes));
  EXPECT_EQ(lines[0]["source_base64"], cli::Base64((dir.Path() / "sub/\xB2\xE2.txt").string()));
  EXPECT_EQ(lines[0]["bytes"], fs::file_size(bytes));
  EXPECT_EQ(lines[1]["written"], 1);
}

// a.html links to nowhere: the system reports nothing there, so nothing is
// asked, and writing it fails.
void TextWithAPageLinkedToNowhere(const test::TempDir& dir) {
  dir.Write("a.txt", "text");
  fs::create_symlink("nowhere", dir.Path() / "a.html");
}

INSTANTIATE_TEST_SUITE_P(
    BrokenPage, QuietTest,
    testing::Values(test::QuietCase{"SilentAnErrorAndNoSummary", {"--silent"}, TextWithAPageLinkedToNowhere, "a.txt",
                                    "", 2},
                    test::QuietCase{"JsonQuietOnlyTheError", {"--json", "--quiet"}, TextWithAPageLinkedToNowhere,
                                    "a.txt", "", 2}),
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

// ---------------------------------------------------------------------------
// Reader pages: well-formed in their declared charset, every "#" link to an
// anchor of the page, previous and next through the folder's texts, and its
// pictures, in order.

void CollectIds(xmlNode* node, std::vector<std::string>& ids) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      if (xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>("id"))) {
        ids.emplace_back(reinterpret_cast<const char*>(value));
        xmlFree(value);
      }
    }
    CollectIds(node->children, ids);
  }
}

// The links of the reader page at `path` that lead to other pages, in order;
// each link within the page is checked against the page's anchors.
std::vector<std::string> CheckReaderPage(const fs::path& path, const char* encoding) {
  const std::string bytes = test::ReadBytes(path);
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                              XML_PARSE_NONET | XML_PARSE_NOWARNING);
  std::vector<std::string> pages;
  EXPECT_NE(doc, nullptr) << path << " is not well-formed";
  if (doc == nullptr) return pages;
  std::vector<std::string> links, ids;
  CollectLinks(xmlDocGetRootElement(doc), links);
  CollectIds(xmlDocGetRootElement(doc), ids);
  xmlFreeDoc(doc);
  for (const std::string& link : links) {
    if (link.starts_with("#")) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), link.substr(1)), ids.end()) << path << ": " << link;
    } else {
      EXPECT_TRUE(fs::is_regular_file(path.parent_path() / Unescape(link))) << path << ": " << link;
      pages.push_back(link);
    }
  }
  return pages;
}

class ReaderTest : public testing::TestWithParam<IndexCase> {};

TEST_P(ReaderTest, PagesAreWellFormedAndLinkPreviousContentsAndNextInOrder) {
  test::TempDir dir;
  dir.Write("书/第10章.txt", "第十章 & <终>\r\n\x01正文");
  dir.Write("书/第2章.txt", "\xEF\xBB\xBF第一卷 上\n第1节 甲\n　　正文 a<b\n\n第2节 乙\n第3节 丙\n");
  dir.Write("书/第9章.txt", "");
  dir.Write("书/封面.gif", Gif(40, 30));
  dir.Write("书/p2.gif", Gif(40, 30));
  dir.Write("书/插图/图.txt", "独自一篇");
  // Its page has the contents page's name, which goes aside.
  dir.Write("书/插图/index.txt", "x");
  const Result r = RunCli({"--reader", "-e", GetParam().encoding}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const char* xml = GetParam().xmlEncoding;
  using Links = std::vector<std::string>;
  const std::string c2 = "%E7%AC%AC2%E7%AB%A0.html", c9 = "%E7%AC%AC9%E7%AB%A0.html",
                    c10 = "%E7%AC%AC10%E7%AB%A0.html";
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/第2章.html", xml), (Links{"index.html", c9, "index.html", c9}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/第9章.html", xml),
            (Links{c2, "index.html", c10, c2, "index.html", c10}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/第10章.html", xml), (Links{c9, "index.html", c9, "index.html"}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/插图/图.html", xml),
            (Links{"index.html", "index-1.html", "index.html", "index-1.html"}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/插图/index.html", xml),
            (Links{"index-1.html", "%E5%9B%BE.html", "index-1.html", "%E5%9B%BE.html"}));
  const std::string chapters = dir.Read("书/第2章.html");
  EXPECT_NE(chapters.find("<a href=\"#c4\">"), std::string::npos);
  EXPECT_NE(dir.Read("书/第10章.html").find("&amp; &lt;"), std::string::npos);
  // Pictures link to the folder's other pictures, not to its texts.
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/封面.html", xml),
            (Links{"p2.html", "index.html", "%E5%B0%81%E9%9D%A2.gif", "p2.html", "index.html"}));
  EXPECT_EQ(
      CheckReaderPage(dir.Path() / "书/p2.html", xml),
      (Links{"index.html", "%E5%B0%81%E9%9D%A2.html", "p2.gif", "index.html", "%E5%B0%81%E9%9D%A2.html"}));

  // The contents pages: sub-folders, then pages in natural order, each
  // landing on a page the run wrote; up to the run's folder.
  EXPECT_EQ(CheckReaderPage(dir.Path() / "index.html", xml), (Links{"%E4%B9%A6/index.html"}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/index.html", xml),
            (Links{"%E6%8F%92%E5%9B%BE/index-1.html", "p2.html", "p2.gif", "%E5%B0%81%E9%9D%A2.html",
                   "%E5%B0%81%E9%9D%A2.gif", c2, c9, c10}));
  EXPECT_EQ(CheckReaderPage(dir.Path() / "书/插图/index-1.html", xml),
            (Links{"index.html", "%E5%9B%BE.html"}));
  const std::string contents = dir.Read("书/index.html");
  for (const char* part : {"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />",
                           "<meta name=\"color-scheme\" content=\"light dark\" />", "lang=\"zh-Hans\"",
                           "<img src=\"p2.gif\" width=\"40\" height=\"30\" alt=\"p2\" />"}) {
    EXPECT_NE(contents.find(part), std::string::npos) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReaderTest,
                         testing::Values(IndexCase{"Utf8", "utf-8", "UTF-8"},
                                         IndexCase{"Gb2312", "gb2312", "GBK"}),
                         test::CaseName());

}  // namespace
}  // namespace quill
