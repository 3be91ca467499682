// Page writing against what Windows has: names that open a device, pages the
// user made read-only, pages another program holds, and paths longer than
// 260 characters with names no code page can spell.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "codec/decode.h"
#include "codec/write.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/files_windows.h"
#include "write_page_fixture.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::WritePageTest;

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

struct DeviceCase {
  const char* name;
  const char* page;  // in the temporary folder
};

class DeviceNamePage : public WritePageTest, public testing::WithParamInterface<DeviceCase> {};

// Such a name opens the device in most programs: no page is written there,
// and nothing appears in the folder.
TEST_P(DeviceNamePage, IsNoPage) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    EXPECT_EQ(ErrorOf([&] { WritePage(dir.TextOf(GetParam().page), kNo, u"<p>中</p>", encoding); }),
              err::kPathFileAccess);
    EXPECT_FALSE(files.IsOpen(kNo));
    EXPECT_EQ(EntriesIn(dir.Path()), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceNamePage,
                         testing::Values(DeviceCase{"Con", "CON"}, DeviceCase{"NulWithExtension", "nul.html"},
                                         DeviceCase{"ComWithTwoExtensions", "Com1.txt.html"},
                                         DeviceCase{"AuxBeforeASpace", "aux .html"},
                                         DeviceCase{"Lpt", "LPT9.htm"},
                                         DeviceCase{"ConsoleOutput", "conout$.html"}),
                         test::CaseName());

// The read-only mark is the user's word that the page stays.
TEST_F(WritePageTest, AReadOnlyPageStaysAsItIs) {
  dir.Write("p.html", "old");
  test::SetAttributes(dir.Path() / "p.html", FILE_ATTRIBUTE_READONLY);
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    EXPECT_EQ(ErrorOf([&] { Written(u"<p>新</p>", encoding); }), err::kPermissionDenied);
    EXPECT_FALSE(files.IsOpen(kNo));
    EXPECT_EQ(dir.Read("p.html"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  }
  EXPECT_NE(::GetFileAttributesW((dir.Path() / "p.html").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  test::SetAttributes(dir.Path() / "p.html", FILE_ATTRIBUTE_NORMAL);
}

// An editor or a browser holding the page, sharing it with no one: the
// page is left whole, and nothing half-written stays beside it.
TEST_F(WritePageTest, APageHeldWithoutSharingStaysWhole) {
  dir.Write("p.html", "old");
  {
    const test::HeldFile held(dir.Path() / "p.html");
    for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
      EXPECT_EQ(ErrorOf([&] { WritePage(dir.TextOf("p.html"), kNo, u"<p>新</p>", encoding); }),
                err::kPermissionDenied);
      EXPECT_FALSE(files.IsOpen(kNo));
      EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    }
  }
  EXPECT_EQ(dir.Read("p.html"), "old");
  EXPECT_EQ(Written(u"<p>新</p>", PageEncoding::Gb2312), "<p>\xD0\xC2</p>");
}

// Past 260 characters, through folders named in Chinese and emoji.
TEST_F(WritePageTest, APageFarPastTheOldPathLimitIsWrittenAndReadBack) {
  fs::path folder = dir.Path();
  while (folder.native().size() < 300) folder /= test::Utf8Path("第1章 笔记 \U0001F600 abcdefghijklmnopqrstuvwxyz");
  test::MakeFolders(folder);
  const fs::path page = folder / test::Utf8Path("\U0001F4D6 目录.html");
  ASSERT_GT(page.native().size(), 300u);
  WritePage(test::TextOfPath(page), kNo, u"<p>中\U0001F600</p>", PageEncoding::Utf8);
  EXPECT_EQ(test::ReadLong(page), "\xEF\xBB\xBF<p>\xE4\xB8\xAD\xF0\x9F\x98\x80</p>");
  WritePage(test::TextOfPath(page), kNo, u"<p>中\U0001F600</p>", PageEncoding::Gb2312);
  EXPECT_EQ(test::ReadLong(page), "<p>\xD6\xD0?</p>");
}

}  // namespace
}  // namespace quill
