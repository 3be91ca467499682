// The walk over what Windows has: names no code page can spell, reported
// with "\" between folders, and paths longer than 260 characters. (Entries
// marked hidden or system: listing_windows_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "files/collect.h"
#include "support/files_windows.h"
#include "walk_fixture.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Walk;

TEST_F(Walk, CollectsNamesInChineseAndEmojiWithBackslashes) {
  for (const char* file : {"第1章/第2节.txt", "\U0001F600.gif", "图片 \U0001F5BC/照片.jpeg", "说明.doc"}) {
    dir.Write(file, "");
  }
  Run();
  EXPECT_EQ(Collected(),
            (std::set<std::string>{"第1章/第2节.txt", "\U0001F600.gif", "图片 \U0001F5BC/照片.jpeg"}));
  for (const Text& path : *files) EXPECT_EQ(path.find(u'/'), Text::npos) << ToUtf8(path);
}

TEST_F(Walk, CollectsFarPastTheOldPathLimit) {
  fs::path deep = dir.Path();
  std::string relative;
  while (deep.native().size() < 300) {
    deep /= test::Utf8Path("长长的文件夹名 abcdefghijklmnopqrstuvwxyz");
    relative += "长长的文件夹名 abcdefghijklmnopqrstuvwxyz/";
  }
  test::MakeFolders(deep);
  test::WriteLong(deep / test::Utf8Path("深.txt"), "x");
  test::WriteLong(deep / test::Utf8Path("深.png"), "x");
  Run();
  EXPECT_EQ(Collected(), (std::set<std::string>{relative + "深.txt", relative + "深.png"}));
}

}  // namespace
}  // namespace quill
