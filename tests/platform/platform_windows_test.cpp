// The platform layer's own Windows cases: names the system spells only in
// UTF-16, attributes, pages that are not the run's to replace, pages and
// sources other programs hold, long paths, times and leftovers.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_table_fixture.h"
#include "files/listing.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::Entries;
using test::ErrorOf;
using test::FileTableTest;

// Copies each UTF-16 unit into a wchar_t, which is 16 bits on Windows, so lone surrogates pass
// through as they are.
std::wstring Wide(const Text& text) { return std::wstring(text.begin(), text.end()); }

DWORD AttributesOf(const Text& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

TEST(NativePathWindows, EveryNameComesBackWhole) {
  // A lone surrogate is a name no UTF-8 can spell; WTF-8 keeps it.
  const Text lone{u'a', u'\xD800', u'b', u'\xDFFF'};
  // Each lone surrogate becomes the three-byte form UTF-8 forbids, and decoding gives back the
  // same four units.
  EXPECT_EQ(PathToNative(lone), "a\xED\xA0\x80" "b\xED\xBF\xBF");
  EXPECT_EQ(NativeToPath(PathToNative(lone)), lone);
  const Text emoji = u"笔记 \U0001F600.txt";
  // A character outside the BMP, held as a surrogate pair in Text, is written as one four-byte
  // sequence, not two three-byte ones.
  EXPECT_EQ(PathToNative(emoji), "\xE7\xAC\x94\xE8\xAE\xB0 \xF0\x9F\x98\x80.txt");
  EXPECT_EQ(NativeToPath(PathToNative(emoji)), emoji);
  // SystemPath turns each forward slash into a backslash.
  EXPECT_EQ(SystemPath(u"D:/资料/小说"), u"D:\\资料\\小说");
}

TEST_F(FileTableTest, NamesInChineseAndEmojiAreWrittenAndRead) {
  // The name reaches TextOf as UTF-8 bytes, the emoji as the four bytes shown above.
  const Text page = dir.TextOf("第2章 \xF0\x9F\x98\x80.html");
  files.Open(1, page, OpenMode::kBinaryWrite);
  files.Write(1, "page");
  files.Close(1);
  EXPECT_EQ(dir.Read("第2章 \xF0\x9F\x98\x80.html"), "page");
  EXPECT_EQ(FileLen(page), 4);
}

TEST_F(FileTableTest, APathOfThreeHundredCharactersWorks) {
  // Two folders of 120 characters and a long name: past the 260 of old.
  const std::string folder(120, 'f');
  // Worked: 120 + 1 + 120 + 1 + 50 + 5 = 297 characters below the temp folder, so with the
  // folder's own path the whole passes 300, as asserted.
  const std::string name = folder + "/" + folder + "/" + std::string(50, 'p') + ".html";
  dir.MakeDir(folder + "/" + folder);
  const Text page = dir.TextOf(name);
  ASSERT_GT(page.size(), 300u);
  // Written through text output and read back in binary, so both open paths take the long name.
  files.Open(1, page, OpenMode::kTextOutput);
  files.Write(1, "long");
  files.Close(1);
  files.Open(1, page, OpenMode::kBinaryRead);
  std::string back(4, '\0');
  files.ReadAll(1, back);
  files.Close(1);
  EXPECT_EQ(back, "long");
}

TEST_F(FileTableTest, AReadOnlyPageStaysAsItIs) {
  dir.Write("page.html", "old page");
  const Text page = dir.TextOf("page.html");
  ASSERT_TRUE(::SetFileAttributesW(Wide(page).c_str(), FILE_ATTRIBUTE_READONLY));
  // The read-only attribute makes output fail as permission denied, and no file number stays open.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, page, OpenMode::kTextOutput); }), err::kPermissionDenied);
  EXPECT_FALSE(files.IsOpen(1));
  ::SetFileAttributesW(Wide(page).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.Read("page.html"), "old page");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

TEST_F(FileTableTest, AReplacedPageKeepsItsAttributesAndANewOneIsNotHidden) {
  dir.Write("kept.html", "old");
  const Text kept = dir.TextOf("kept.html");
  // kept.html gets hidden and archive; after replacement hidden must survive and read-only must
  // not appear, while the new page must be neither hidden nor system.
  ASSERT_TRUE(::SetFileAttributesW(Wide(kept).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const Text fresh = dir.TextOf("new.html");
  for (const Text& page : {kept, fresh}) {
    files.Open(1, page, OpenMode::kBinaryWrite);
    files.Write(1, "new");
    files.Close(1);
  }
  EXPECT_EQ(dir.Read("kept.html"), "new");
  EXPECT_EQ(AttributesOf(kept) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(AttributesOf(fresh) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"kept.html", "new.html"}));
}

// Held by a program that shares the file with no one, as editors and
// viewers may: the page is not replaced, and the text is not read.
TEST_F(FileTableTest, AFileHeldWithoutSharingIsPermissionDeniedAndStays) {
  dir.Write("page.html", "old page");
  dir.Write("text.txt", "text");
  const Text page = dir.TextOf("page.html");
  const Text text = dir.TextOf("text.txt");
  for (const Text& held : {page, text}) {
    // Share mode 0 lets no other handle open the file while this one lives.
    const HANDLE other =
        ::CreateFileW(Wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The page is tried for output and the text for reading, so both directions meet the held
    // file.
    const OpenMode mode = held == page ? OpenMode::kTextOutput : OpenMode::kBinaryRead;
    EXPECT_EQ(ErrorOf([&] { files.Open(1, held, mode); }), err::kPermissionDenied);
    ::CloseHandle(other);
    EXPECT_FALSE(files.IsOpen(1));
  }
  EXPECT_EQ(dir.Read("page.html"), "old page");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"page.html", "text.txt"}));
}

// A program that lets others read and write the page, but not remove or
// rename it, stops the replacement at the start, not after the writing.
TEST_F(FileTableTest, APageThatCannotBeReplacedIsToldBeforeAnythingIsWritten) {
  dir.Write("page.html", "old page");
  const Text page = dir.TextOf("page.html");
  // Sharing read and write but not delete blocks the rename or removal a replacement needs; Open
  // must find that out before any byte is written.
  const HANDLE other = ::CreateFileW(Wide(page).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, page, OpenMode::kBinaryWrite); }), err::kPermissionDenied);
  ::CloseHandle(other);
  EXPECT_EQ(dir.Read("page.html"), "old page");
}

struct NotAPageCase {
  const char* name;
  std::string page;
  enum class Kind { DeviceName, Folder, SecondName } kind;
};

class NotAPage : public FileTableTest, public testing::WithParamInterface<NotAPageCase> {};

// What stands at the path, or what its name opens, is not a page of the
// run's own: error 75, and nothing there changes.
TEST_P(NotAPage, IsPathFileAccessAndLeftAlone) {
  const NotAPageCase& c = GetParam();
  dir.Write("text.txt", "text");
  if (c.kind == NotAPageCase::Kind::Folder) dir.MakeDir(c.page);
  if (c.kind == NotAPageCase::Kind::SecondName) {
    // CreateHardLinkW takes the new name first and the existing file second, so hard.html becomes
    // another name of text.txt.
    ASSERT_TRUE(::CreateHardLinkW(Wide(dir.TextOf(c.page)).c_str(), Wide(dir.TextOf("text.txt")).c_str(), nullptr));
  }
  // Taken after setup, so the check below shows that neither open mode added or removed an entry.
  const std::vector<std::string> before = Entries(dir);
  for (const OpenMode mode : {OpenMode::kTextOutput, OpenMode::kBinaryWrite}) {
    EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf(c.page), mode); }), err::kPathFileAccess);
    EXPECT_FALSE(files.IsOpen(1));
  }
  EXPECT_EQ(Entries(dir), before);
  EXPECT_EQ(dir.Read("text.txt"), "text");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAPage,
    testing::Values(NotAPageCase{"Con", "CON.html", NotAPageCase::Kind::DeviceName},
                    NotAPageCase{"NulInLowerCase", "nul.html", NotAPageCase::Kind::DeviceName},
                    NotAPageCase{"AuxWithTwoExtensions", "Aux.txt.html", NotAPageCase::Kind::DeviceName},
                    NotAPageCase{"Com1", "com1.html", NotAPageCase::Kind::DeviceName},
                    NotAPageCase{"Lpt9WithASpace", "LPT9 .html", NotAPageCase::Kind::DeviceName},
                    NotAPageCase{"Folder", "folder.html", NotAPageCase::Kind::Folder},
                    NotAPageCase{"HardLinkToTheText", "hard.html", NotAPageCase::Kind::SecondName}),
    test::CaseName());

TEST_F(FileTableTest, NamesLikeDevicesButLongerAreOrdinary) {
  // Only exact device names count: a longer stem such as console or com10, or lpt without its
  // digit, names an ordinary file.
  for (const char* name : {"console.html", "com10.html", "nullify.html", "lpt.html"}) {
    files.Open(1, dir.TextOf(name), OpenMode::kBinaryWrite);
    files.Write(1, "page");
    files.Close(1);
    EXPECT_EQ(dir.Read(name), "page") << name;
  }
}

TEST_F(FileTableTest, FoldersAndMissingPathsAreNumberedAsOnEverySystem) {
  // A folder gives path/file access, a missing file file not found, and a missing folder path not
  // found, for reading and for writing alike.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.PathText(), OpenMode::kBinaryRead); }), err::kPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("missing.txt"), OpenMode::kBinaryRead); }), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("no/where.txt"), OpenMode::kBinaryRead); }), err::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("no/where.html"), OpenMode::kBinaryWrite); }),
            err::kPathNotFound);
  // "/" between folders is Windows' too.
  Text slashed = dir.TextOf("a.txt");
  dir.Write("a.txt", "a");
  // Every backslash is turned into a forward slash to show FileLen accepts that form.
  for (char16_t& u : slashed) {
    if (u == u'\\') u = u'/';
  }
  EXPECT_EQ(FileLen(slashed), 1);
}

TEST(FileTimeWindows, IsTheLastWriteTimeInHundredNanosecondSteps) {
  test::TempDir dir;
  dir.Write("a.txt", "a");
  const Text path = dir.TextOf("a.txt");
  // 2021-01-01 00:00:00.1234567 UTC.
  const uint64_t steps = (1'609'459'200ULL + 11'644'473'600ULL) * 10'000'000ULL + 1'234'567ULL;
  // FILETIME holds the low 32 bits first, then the high 32.
  const FILETIME when{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &when));
  ::CloseHandle(file);
  const std::optional<FileTime> time = ModifiedTime(path);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->seconds, 1'609'459'200);
  EXPECT_EQ(time->nanoseconds, 123'456'700);
  // A missing file gives no time rather than an error.
  EXPECT_FALSE(ModifiedTime(dir.TextOf("missing.txt")));
}

// ---------------------------------------------------------------------------
// What a killed run left behind is removed by a later listing, and nothing
// that may still be in use, or is not such a leftover, is.

// A process number that no process has: Windows hands out multiples of four
// from the bottom, and this one is near the top.
constexpr uint64_t kNoProcess = 0x7FFFFFFC;

std::string LeftoverName(uint64_t pid, const char* random = "0123456789abcdef") {
  return ".quillmere-" + std::to_string(pid) + "-" + random + ".tmp";
}

enum class Leftover { Plain, Newer, Held, Folder };

struct LeftoverCase {
  const char* name;
  Leftover kind;
  std::string file;
  bool removed;
};

class LeftoverWindows : public testing::TestWithParam<LeftoverCase> {
 protected:
  test::TempDir dir;
};

TEST_P(LeftoverWindows, IsRemovedOnlyWhenNoProcessCanBeWritingIt) {
  const LeftoverCase& c = GetParam();
  const Text path = dir.TextOf(c.file);
  if (c.kind == Leftover::Folder) {
    dir.MakeDir(c.file);
  } else {
    dir.Write(c.file, "part of a page");
  }
  // Written a day before this process started, or a day after now.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // Worked: 24 × 3600 × 10,000,000 = 864,000,000,000 ticks of 100 ns make one day; Newer moves a
  // day past now, the rest two days back.
  const uint64_t day = 24ULL * 3600 * 10'000'000;
  const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
  const uint64_t at = c.kind == Leftover::Newer ? ticks + day : ticks - 2 * day;
  const FILETIME when{static_cast<DWORD>(at), static_cast<DWORD>(at >> 32)};
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file, so the Folder
  // case is dated too.
  const HANDLE touch = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(touch, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::SetFileTime(touch, nullptr, nullptr, &when));
  ::CloseHandle(touch);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (c.kind == Leftover::Held) {
    // Held with read sharing only, so nothing else can delete or write it while the listing runs.
    held = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  // Turns on the removal of leftovers while listing.
  SetLeftoverRemoval(true);
  // The loop has no body: it only draws names from Dir until the empty name ends the listing, so
  // every entry, folders included, is visited.
  for (Text name = Dir(dir.PathText() + kSep, kAttrWithFolders); !name.empty(); name = Dir()) {
  }
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  // Checked after the held handle is closed, so only the listing's choice decides whether the
  // entry is gone.
  EXPECT_EQ(!dir.Exists(c.file), c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftoverWindows,
    testing::Values(LeftoverCase{"OfAnEndedProcess", Leftover::Plain, LeftoverName(kNoProcess), true},
                    LeftoverCase{"OfThisProcess", Leftover::Plain, LeftoverName(::GetCurrentProcessId()), false},
                    LeftoverCase{"NewerThanThisProcess", Leftover::Newer, LeftoverName(kNoProcess), false},
                    LeftoverCase{"HeldOpen", Leftover::Held, LeftoverName(kNoProcess), false},
                    LeftoverCase{"AFolder", Leftover::Folder, LeftoverName(kNoProcess), false},
                    LeftoverCase{"ShortRandomPart", Leftover::Plain, LeftoverName(kNoProcess, "0123456789abcde"),
                                 false},
                    LeftoverCase{"AnotherSuffix", Leftover::Plain, LeftoverName(kNoProcess) + ".html", false}),
    test::CaseName());

}  // namespace
}  // namespace quill
