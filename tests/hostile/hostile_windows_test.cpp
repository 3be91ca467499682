// Bad folders that Windows holds: entries marked hidden or system, names at
// the length limit, paths far past 260 characters.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostile.h"
#include "support/case_name.h"
#include "support/files_windows.h"
#include "support/process.h"

namespace quill {

// An option's letters, a shell expansion, quotes of the kind Windows allows,
// Chinese and an emoji.
std::string test::HostileFolderName() { return "in -y $(x) 'q' 中文 \U0001F600"; }

namespace {

namespace fs = std::filesystem;
using test::HostileTest;

// What the user or the system marked hidden or system is passed over, files
// and folders alike; a read-only or archived text is converted.
TEST_F(HostileTest, EntriesMarkedHiddenOrSystemAreNotConverted) {
  for (const char* file : {"a.txt", "hidden.txt", "system.gif", "read-only.txt", "archived.png", "h/b.txt",
                           "s/c.txt", "sub/d.txt"}) {
    Write(file, "text");
  }
  test::SetAttributes(In("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
  test::SetAttributes(In("system.gif"), FILE_ATTRIBUTE_SYSTEM);
  test::SetAttributes(In("read-only.txt"), FILE_ATTRIBUTE_READONLY);
  test::SetAttributes(In("archived.png"), FILE_ATTRIBUTE_ARCHIVE);
  test::SetAttributes(In("h"), FILE_ATTRIBUTE_HIDDEN);
  test::SetAttributes(In("s"), FILE_ATTRIBUTE_SYSTEM);
  const test::ProcessResult r = Convert({"--yes"});
  ExpectDone(r);
  EXPECT_NE(r.err.find("总文件数 4 正在转换第 4 文件\n"), std::string::npos) << r.err;
  ExpectOnlyPages({"a.html", "archived.html", "read-only.html", "sub/d.html"});
}

// Makes the folders above `file`, however long its path.
void MakeFoldersOf(const fs::path& file) { test::MakeFolders(file.parent_path()); }

struct LongCase {
  const char* name;
  std::string file;  // below the folder
  std::string page;
};

class LongPathTest : public HostileTest, public testing::WithParamInterface<LongCase> {};

// Names up to what the file system takes, paths far past 260 characters:
// what fits is converted. (A page name one character too long is error 52 on
// Windows, as on Linux; Wine, which hands the name to Linux, reports it as a
// missing file instead, so that case is not here.)
TEST_P(LongPathTest, IsConverted) {
  const LongCase& c = GetParam();
  MakeFoldersOf(In(c.file));
  test::WriteLong(In(c.file), "text");
  ASSERT_GT(In(c.file).native().size(), 260u);
  const test::ProcessResult r = Convert({"--yes"});
  ExpectDone(r);
  ExpectOnlyPages({c.page});
  EXPECT_NE(test::ReadLong(In(c.page)).find("<p>text</p>"), std::string::npos);
}

std::string Deep(const std::string& name) {
  std::string folders;
  for (int i = 0; i < 6; ++i) folders += "第" + std::to_string(i) + "层 文件夹 abcdefghijklmnopqrstuvwxyz/";
  return folders + name;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LongPathTest,
    testing::Values(LongCase{"LongestNameWhosePageFits", std::string(250, 'n') + ".txt", std::string(250, 'n') + ".html"},
                    LongCase{"ChineseAndEmojiFarPastTheOldLimit", Deep("笔记 \U0001F4D6.txt"), Deep("笔记 \U0001F4D6.html")}),
    test::CaseName());

}  // namespace
}  // namespace quill
