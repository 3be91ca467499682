// The walk over what Windows has: entries marked hidden or system, names no
// code page can spell, and paths longer than 260 characters.

#include <windows.h>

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

// What the user or the system marked hidden or system is not the user's to
// convert, whatever its name; the other marks change nothing.
TEST_F(Walk, LeavesOutEntriesMarkedHiddenOrSystem) {
  for (const char* file : {"a.txt", "h.txt", "s.gif", "hs.png", "ro.txt", "arch.txt", "hidden/b.txt", "system/c.txt",
                           "sub/d.txt", ".dotted.txt"}) {
    dir.Write(file, "");
  }
  const fs::path& root = dir.Path();
  test::SetAttributes(root / "h.txt", FILE_ATTRIBUTE_HIDDEN);
  test::SetAttributes(root / "s.gif", FILE_ATTRIBUTE_SYSTEM);
  test::SetAttributes(root / "hs.png", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  test::SetAttributes(root / "ro.txt", FILE_ATTRIBUTE_READONLY);
  test::SetAttributes(root / "arch.txt", FILE_ATTRIBUTE_ARCHIVE);
  test::SetAttributes(root / "hidden", FILE_ATTRIBUTE_HIDDEN);
  test::SetAttributes(root / "system", FILE_ATTRIBUTE_SYSTEM);

  Run();

  EXPECT_EQ(Collected(), (std::set<std::string>{"a.txt", "ro.txt", "arch.txt", "sub/d.txt"}));
  EXPECT_EQ(steps, 5);  // a.txt, arch.txt, ro.txt, sub, sub/d.txt
  test::SetAttributes(root / "ro.txt", FILE_ATTRIBUTE_NORMAL);
}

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
