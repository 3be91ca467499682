/*
 * Tests behaviour the platform layer shares on every system. This covers 16-bit arithmetic that
 * raises overflow, run errors with a number, source and description, and FileTable's numbered
 * files. Writing a page is checked as a replacement that reaches the path only on Close and leaves
 * nothing behind on Discard. When the bytes written equal the former file's, even in pieces, that
 * file is kept with a fresh time. A former file that changes while the new one is written is
 * replaced whole.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "file_table_fixture.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::Entries;
using test::ErrorOf;
using test::FileTableTest;

TEST(Int16, AddsUpToTheLimitAndRaisesOverflowPastIt) {
  // 32767 is the largest 16-bit value and -32768 the smallest, so one step past either, or
  // converting 40000, raises overflow.
  EXPECT_EQ(Add16(32766, 1), 32767);
  EXPECT_EQ(ErrorOf([] { Add16(32767, 1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { Add16(-32768, -1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { To16(40000); }), err::kOverflow);
}

TEST(RunErrorTest, CarriesNumberSourceAndChineseDescription) {
  // Overflow carries number 6, a nonempty source and the Chinese description shown.
  const RunError e = MakeRunError(err::kOverflow);
  EXPECT_EQ(e.Number(), 6);
  EXPECT_EQ(e.Description(), u"溢出");
  EXPECT_FALSE(e.Source().empty());
  EXPECT_EQ(MakeRunError(err::kFileNotFound).Description(), u"文件未找到");
}

TEST_F(FileTableTest, HandsOutTheLowestFreeNumber) {
  // FreeFile gives the lowest unused number: 1 with none open, 3 with 1 and 2 open, and 1 again
  // once 1 is closed.
  EXPECT_EQ(files.FreeFile(), 1);
  files.Open(1, dir.TextOf("a"), OpenMode::kBinaryWrite);
  files.Open(2, dir.TextOf("b"), OpenMode::kBinaryWrite);
  EXPECT_EQ(files.FreeFile(), 3);
  files.Close(1);
  EXPECT_EQ(files.FreeFile(), 1);
  files.CloseAll();
  EXPECT_FALSE(files.IsOpen(2));
}

TEST_F(FileTableTest, ClosingAnUnusedNumberDoesNothing) {
  // Number 7 was never opened, and neither Close nor CloseAll may throw for it.
  EXPECT_NO_THROW(files.Close(7));
  EXPECT_NO_THROW(files.CloseAll());
}

TEST_F(FileTableTest, WritesThenReadsBackWholeBytes) {
  // Built with an explicit length of 4 so the NUL at index 1 stays in the string; the FF byte
  // checks that high bytes pass unchanged.
  const std::string bytes("x\0y\xFF", 4);
  files.Open(1, dir.TextOf("f.bin"), OpenMode::kBinaryWrite);
  files.Write(1, bytes);
  files.Close(1);
  files.Open(1, dir.TextOf("f.bin"), OpenMode::kBinaryRead);
  ASSERT_EQ(files.Length(1), 4);
  // ReadAll fills the buffer it is given, so the buffer is sized to the 4 bytes Length reported.
  std::string back(4, '\0');
  files.ReadAll(1, back);
  files.Close(1);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(FileLen(dir.TextOf("f.bin")), 4);
}

TEST_F(FileTableTest, OutputEmptiesAnExistingFile) {
  dir.Write("page.html", "old and longer content");
  files.Open(1, dir.TextOf("page.html"), OpenMode::kTextOutput);
  files.Write(1, "new");
  files.Close(1);
  EXPECT_EQ(dir.Read("page.html"), "new");
}

TEST_F(FileTableTest, OpenErrorsAreNumbered) {
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("missing"), OpenMode::kBinaryRead); }),
            err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("no/where"), OpenMode::kBinaryRead); }),
            err::kPathNotFound);
  // The temp folder itself is not a file and gives the path/file access error.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.PathText(), OpenMode::kBinaryRead); }), err::kPathFileAccess);
  EXPECT_FALSE(files.IsOpen(1));
  files.Open(1, dir.TextOf("a"), OpenMode::kBinaryWrite);
  // Number 1 is still open here, and 0 is not a valid file number.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("b"), OpenMode::kBinaryWrite); }), err::kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { files.Open(0, dir.TextOf("b"), OpenMode::kBinaryWrite); }),
            err::kBadFileNameOrNumber);
  EXPECT_EQ(ErrorOf([&] { FileLen(dir.TextOf("missing")); }), err::kFileNotFound);
}

// ---------------------------------------------------------------------------
// Writing replaces: the path holds the whole former file until the new one is
// closed, and a failure leaves the former file and nothing else.

TEST_F(FileTableTest, ThePathKeepsTheFormerFileUntilTheNewOneIsClosed) {
  dir.Write("page.html", "old page");
  files.Open(1, dir.TextOf("page.html"), OpenMode::kTextOutput);
  files.Write(1, "new");
  EXPECT_EQ(dir.Read("page.html"), "old page");
  files.Close(1);
  EXPECT_EQ(dir.Read("page.html"), "new");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

TEST_F(FileTableTest, ADiscardLeavesTheFormerFileAndNothingElse) {
  dir.Write("page.html", "old page");
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  files.Write(1, "new page");
  files.Discard(1);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(dir.Read("page.html"), "old page");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

// ---------------------------------------------------------------------------
// A file written over one that already holds its bytes leaves that one as it
// is, with a new modification time; any difference replaces it.

struct SameBytesCase {
  const char* name;
  std::string former;
  std::vector<std::string> writes;
  bool kept;
};

class SameBytes : public FileTableTest, public testing::WithParamInterface<SameBytesCase> {};

TEST_P(SameBytes, KeepTheFormerFileAndAnyDifferenceReplacesIt) {
  const SameBytesCase& c = GetParam();
  dir.Write("page.html", c.former);
  const auto path = dir.Path() / "page.html";
  // Backdated to 1,000,000,000 seconds so that the check below, a time past 1,500,000,000, proves
  // Close set a fresh time even when it kept the file.
  test::SetModified(path, 1'000'000'000);
  const test::FileIdentity before = test::IdentityOf(path);
  std::string whole;
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  for (const std::string& bytes : c.writes) {
    files.Write(1, bytes);
    whole += bytes;
  }
  files.Close(1);
  EXPECT_EQ(dir.Read("page.html"), whole);
  // KeptFormer is asked after Close and reports what happened to number 1; the file's identity
  // matching the one before means the same file stayed.
  EXPECT_EQ(files.KeptFormer(1), c.kept);
  EXPECT_EQ(test::IdentityOf(path) == before, c.kept);
  // Kept or replaced, the page is as new as the run that wrote it.
  EXPECT_GT(ModifiedTime(dir.TextOf("page.html"))->seconds, 1'500'000'000);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

INSTANTIATE_TEST_SUITE_P(Table, SameBytes,
                         testing::Values(SameBytesCase{"AtOneGo", "a page", {"a page"}, true},
                                         SameBytesCase{"InPieces", "abcdef", {"ab", "cd", "", "ef"}, true},
                                         SameBytesCase{"BothEmpty", "", {}, true},
                                         SameBytesCase{"OneByteDiffers", "a page", {"a pagE"}, false},
                                         SameBytesCase{
                                             "ALaterPieceDiffers", "abcdef", {"ab", "cX", "ef"}, false},
                                         SameBytesCase{"TheNewIsLonger", "a page", {"a page", "!"}, false},
                                         SameBytesCase{"TheNewIsShorter", "a page!", {"a page"}, false},
                                         SameBytesCase{"NothingOverAPage", "a page", {}, false}),
                         test::CaseName());

// The former file written over while the new one is written (by a person,
// or a second run): the path gets the whole new file, never a mix, even
// when the former one ends up with the same bytes again.
TEST_F(FileTableTest, AFormerFileChangedMeanwhileIsReplacedWhole) {
  for (const bool inPieces : {false, true}) {
    dir.Write("page.html", "abcdef");
    files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
    // The first pass writes all six bytes before the change, the second only three, so the change
    // lands after or in the middle of the comparison.
    files.Write(1, inPieces ? "abc" : "abcdef");
    // The system stamps a change in ticks of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      // Rewritten in place, the same file with the same bytes.
      std::fstream same(dir.Path() / "page.html", std::ios::in | std::ios::out | std::ios::binary);
      // Opened for both input and output so the file is not truncated: the same file gets the same
      // six bytes, and only its change time moves.
      same.write("abcdef", 6);
    }
    if (inPieces) files.Write(1, "def");
    files.Close(1);
    // Though the path ends with the same bytes, the change is caught, the former file is not kept,
    // and the new one replaces it whole.
    EXPECT_FALSE(files.KeptFormer(1)) << inPieces;
    EXPECT_EQ(dir.Read("page.html"), "abcdef");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
  }
}

}  // namespace
}  // namespace quill
