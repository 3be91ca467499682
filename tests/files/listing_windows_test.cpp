// The listing's Windows cases: entries marked hidden or system, names only
// UTF-16 can spell, and reparse points (junctions, symbolic links), which
// follow the same rule as links on POSIX systems.

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/collect.h"
#include "files/listing.h"
#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

std::wstring Wide(const Text& text) { return std::wstring(text.begin(), text.end()); }

std::vector<Text> Listed(const test::TempDir& dir, int32_t mask = kAttrWithFolders) {
  std::vector<Text> names;
  for (Text name = Dir(dir.PathText() + kSep, mask); !name.empty(); name = Dir()) names.push_back(name);
  return names;
}

TEST(ListingWindows, PassesOverHiddenAndSystemEntriesAndDotNames) {
  test::TempDir dir;
  for (const char* name : {"a.txt", "hidden.txt", "system.txt", ".dot.txt", "shown/b.txt", "hiddenfolder/c.txt"}) {
    dir.Write(name, "x");
  }
  ASSERT_TRUE(::SetFileAttributesW(Wide(dir.TextOf("hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(Wide(dir.TextOf("system.txt")).c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(::SetFileAttributesW(Wide(dir.TextOf("hiddenfolder")).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Listed(dir), (std::vector<Text>{u"a.txt", u"shown"}));
  // The attribute query says the same of each, so the walk agrees.
  EXPECT_NE(GetFileAttributes(dir.TextOf("hidden.txt")) & 2, 0);
  EXPECT_NE(GetFileAttributes(dir.TextOf("system.txt")) & 4, 0);
  EXPECT_NE(GetFileAttributes(dir.TextOf(".dot.txt")) & 2, 0);
  const std::optional<std::vector<Text>> files = CollectFiles(dir.PathText() + kSep, true, [] { return true; });
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<Text>{dir.TextOf("a.txt"), dir.TextOf("shown/b.txt")}));
}

TEST(ListingWindows, NamesInChineseAndEmojiInNaturalOrder) {
  test::TempDir dir;
  for (const char* name : {"第10章.txt", "第2章.txt", "\xF0\x9F\x98\x80.txt", "B.txt", "a.txt"}) dir.Write(name, "x");
  EXPECT_EQ(Listed(dir, kAttrFilesOnly),
            (std::vector<Text>{u"a.txt", u"B.txt", u"第2章.txt", u"第10章.txt", u"\U0001F600.txt"}));
}

// As on POSIX systems: a missing folder in an existing one is a missing
// file (53), a file taken for a folder a wrong path (76).
TEST(ListingWindows, MissingFoldersAndFilesTakenForFoldersAreNumberedAsEverywhere) {
  test::TempDir dir;
  dir.Write("a.txt", "x");
  EXPECT_EQ(test::ErrorOf([&] { Dir(dir.TextOf("a.txt") + kSep, kAttrWithFolders); }), err::kPathNotFound);
  EXPECT_EQ(test::ErrorOf([&] { Dir(dir.TextOf("missing") + kSep, kAttrWithFolders); }), err::kFileNotFound);
  EXPECT_EQ(test::ErrorOf([&] { Dir(dir.TextOf("no/where") + kSep, kAttrWithFolders); }), err::kPathNotFound);
}

// ---------------------------------------------------------------------------
// Reparse points. Wine, which runs these tests on Linux, makes neither
// junctions nor symbolic links that a listing shows; there these cases say
// so and skip, and on Windows they run.

// Makes `link` a junction to the folder `target` (both full paths).
bool MakeJunction(const Text& link, const Text& target) {
  if (!::CreateDirectoryW(Wide(link).c_str(), nullptr)) return false;
  const HANDLE handle = ::CreateFileW(Wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + Wide(target);
  // The mount point layout: tag, length, reserved, then the offsets and
  // lengths of the substitute and print names and the names themselves.
  std::vector<BYTE> buffer(8 + 8 + (substitute.size() + 2) * sizeof(wchar_t));
  auto* words = reinterpret_cast<WORD*>(buffer.data());
  *reinterpret_cast<DWORD*>(buffer.data()) = IO_REPARSE_TAG_MOUNT_POINT;
  words[2] = static_cast<WORD>(buffer.size() - 8);
  words[4] = 0;
  words[5] = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  words[6] = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  words[7] = 0;
  std::memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(handle);
  return made;
}

// Whether the listing shows `name` of `dir` as a reparse point at all.
bool ShownAsReparsePoint(const Text& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(ListingWindows, JunctionsAreNeverWalkedThrough) {
  test::TempDir outside, dir;
  outside.Write("secret.txt", "x");
  dir.Write("inside/a.txt", "x");
  if (!MakeJunction(dir.TextOf("out"), outside.PathText()) || !ShownAsReparsePoint(dir.TextOf("out"))) {
    GTEST_SKIP() << "this system makes no junctions (Wine)";
  }
  ASSERT_TRUE(MakeJunction(dir.TextOf("inside/loop"), dir.PathText()));
  const std::optional<std::vector<Text>> files = CollectFiles(dir.PathText() + kSep, true, [] { return true; });
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, std::vector<Text>{dir.TextOf("inside/a.txt")});
}

TEST(ListingWindows, ASymbolicLinkToAFileIsListedOnlyWhenItStaysInside) {
  test::TempDir outside, dir;
  outside.Write("secret.txt", "x");
  dir.Write("a.txt", "x");
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(Wide(dir.TextOf("out.txt")).c_str(), Wide(outside.TextOf("secret.txt")).c_str(),
                             flags) ||
      !ShownAsReparsePoint(dir.TextOf("out.txt"))) {
    GTEST_SKIP() << "this system makes no symbolic links here (Wine, or Windows without developer mode)";
  }
  ASSERT_TRUE(::CreateSymbolicLinkW(Wide(dir.TextOf("in.txt")).c_str(), Wide(dir.TextOf("a.txt")).c_str(), flags));
  TakePassedOverLinks();
  EXPECT_EQ(Listed(dir, kAttrFilesOnly), (std::vector<Text>{u"a.txt", u"in.txt"}));
  EXPECT_EQ(TakePassedOverLinks(), std::vector<Text>{dir.TextOf("out.txt")});
}

}  // namespace
}  // namespace quill
