// The console program on what Windows has: a folder given with "/", a page
// the user made read-only, a text whose page would be named like a device.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli_process.h"
#include "support/files_windows.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::CliTest;
using test::Result;
using test::RunCli;

// Windows takes "/" between folders too; whatever the user typed, the
// program reports every path with "\".
TEST_F(CliTest, AFolderGivenWithSlashesIsReportedWithBackslashes) {
  dir.Write("sub/a.txt", "text");
  dir.Write("sub/a.html", "old page");
  std::string slashed = Folder();
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const Result dry = RunCli({"--dry-run", slashed});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "将覆盖 " + PathOf("sub/a.html") + "（来自 " + PathOf("sub/a.txt") + "，网页已经存在，会询问是否覆盖）\n");
  std::string mixed = Folder();
  mixed[mixed.find_last_of('\\')] = '/';
  const Result r = RunCli({"--no", mixed});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("【警告！】文件 " + PathOf("sub/a.html") + " 已经存在！是否覆盖？\n否"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('/'), std::string::npos) << r.err;
}

// The read-only mark is the user's word that the page stays: answered Yes,
// the run ends with the error, and the page is as it was.
TEST_F(CliTest, AReadOnlyPageIsARunTimeErrorAndStays) {
  dir.Write("a.txt", "text");
  dir.Write("a.html", "old page");
  test::SetAttributes(dir.Path() / "a.html", FILE_ATTRIBUTE_READONLY);
  const Result r = RunCli({"--yes", Folder()});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】没有权限 错误 70\n（正在转换的文件：" + PathOf("a.txt") + "）\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("a.html"), "old page");
  EXPECT_NE(::GetFileAttributesW((dir.Path() / "a.html").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  test::SetAttributes(dir.Path() / "a.html", FILE_ATTRIBUTE_NORMAL);
}

// A text named con.txt can stand in a folder (made through the "\\?\" form);
// its page would be named like the console device, and is never written.
TEST_F(CliTest, ATextWhosePageWouldBeADeviceNameGetsNone) {
  test::WriteLong(dir.Path() / "con.txt", "text");
  const Result r = RunCli({"--yes", Folder()});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】路径/文件访问错误 错误 75\n（正在转换的文件：" + PathOf("con.txt") + "）\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(::GetFileAttributesW(test::LongPath(dir.Path() / "con.html").c_str()), INVALID_FILE_ATTRIBUTES);
  ::DeleteFileW(test::LongPath(dir.Path() / "con.txt").c_str());
}

}  // namespace
}  // namespace quill
