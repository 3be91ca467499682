#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "support/file_size_limit.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::ErrorOf;

TEST(Int16, AddsUpToTheLimitAndRaisesOverflowPastIt) {
  EXPECT_EQ(Add16(32766, 1), 32767);
  EXPECT_EQ(ErrorOf([] { Add16(32767, 1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { Add16(-32768, -1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { To16(40000); }), err::kOverflow);
}

TEST(RunErrorTest, CarriesNumberSourceAndChineseDescription) {
  const RunError e = MakeRunError(err::kOverflow);
  EXPECT_EQ(e.Number(), 6);
  EXPECT_EQ(e.Description(), u"溢出");
  EXPECT_FALSE(e.Source().empty());
  EXPECT_EQ(MakeRunError(err::kFileNotFound).Description(), u"文件未找到");
}

TEST(RunErrorTest, MissingFileAndMissingFolderAreTold) {
  test::TempDir dir;
  EXPECT_EQ(ErrnoToRunError(ENOENT, dir.TextOf("nofile.txt")).Number(), err::kFileNotFound);
  EXPECT_EQ(ErrnoToRunError(ENOENT, dir.TextOf("nodir/nofile.txt")).Number(), err::kPathNotFound);
  EXPECT_EQ(ErrnoToRunError(ENOSPC, u"x").Number(), err::kDiskFull);
  EXPECT_EQ(ErrnoToRunError(EACCES, u"x").Number(), err::kPermissionDenied);
}

TEST(NativePath, InvalidUtf8BytesComeBackUnchanged) {
  const std::string bytes = "a\xFF\xC3(\xE4\xB8\xAD.txt";
  const Text path = NativeToPath(bytes);
  EXPECT_EQ(path, (Text{u'a', u'\xDCFF', u'\xDCC3', u'(', u'中', u'.', u't', u'x', u't'}));
  EXPECT_EQ(PathToNative(path), bytes);
  EXPECT_EQ(PathToNative(u"目录/文件 1.txt"), "\xE7\x9B\xAE\xE5\xBD\x95/\xE6\x96\x87\xE4\xBB\xB6 1.txt");
}

class FileTableTest : public testing::Test {
 protected:
  FileTable files;
  test::TempDir dir;
};

TEST_F(FileTableTest, HandsOutTheLowestFreeNumber) {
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
  EXPECT_NO_THROW(files.Close(7));
  EXPECT_NO_THROW(files.CloseAll());
}

TEST_F(FileTableTest, WritesThenReadsBackWholeBytes) {
  const std::string bytes("x\0y\xFF", 4);
  files.Open(1, dir.TextOf("f.bin"), OpenMode::kBinaryWrite);
  files.Write(1, bytes);
  files.Close(1);
  files.Open(1, dir.TextOf("f.bin"), OpenMode::kBinaryRead);
  ASSERT_EQ(files.Length(1), 4);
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
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("missing"), OpenMode::kBinaryRead); }), err::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("no/where"), OpenMode::kBinaryRead); }), err::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.PathText(), OpenMode::kBinaryRead); }), err::kPathFileAccess);
  EXPECT_FALSE(files.IsOpen(1));
  files.Open(1, dir.TextOf("a"), OpenMode::kBinaryWrite);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("b"), OpenMode::kBinaryWrite); }), err::kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { files.Open(0, dir.TextOf("b"), OpenMode::kBinaryWrite); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(ErrorOf([&] { FileLen(dir.TextOf("missing")); }), err::kFileNotFound);
}

TEST_F(FileTableTest, AFailedWriteIsAnError) {
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  {
    const test::FileSizeLimit limit(2);
    EXPECT_EQ(ErrorOf([&] { files.Write(1, "page"); }), err::kDiskFull);
  }
  files.Close(1);
}

// Writing opens only a regular file that has no other name, and leaves
// whatever stands there otherwise as it was.
TEST_F(FileTableTest, WritingRefusesAnythingButAPageOfItsOwn) {
  dir.Write("text.txt", "text");
  ASSERT_EQ(::link((dir.Path() / "text.txt").c_str(), (dir.Path() / "hard.html").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.html").c_str(), 0600), 0);
  dir.MakeDir("folder.html");
  for (const char* page : {"hard.html", "pipe.html", "folder.html"}) {
    for (const OpenMode mode : {OpenMode::kTextOutput, OpenMode::kBinaryWrite}) {
      EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf(page), mode); }), err::kPathFileAccess) << page;
      EXPECT_FALSE(files.IsOpen(1));
    }
  }
  EXPECT_EQ(dir.Read("text.txt"), "text");
  EXPECT_EQ(ErrorOf([&] { files.Open(1, u"/dev/null", OpenMode::kTextOutput); }), err::kPathFileAccess);
}

TEST_F(FileTableTest, ReadingAPipeFailsAtOnceInsteadOfHanging) {
  const auto fifo = dir.Path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("pipe.txt"), OpenMode::kBinaryRead); }), err::kPathFileAccess);
}

TEST_F(FileTableTest, WritingDoesNotFollowADanglingLink) {
  const auto outside = dir.Path() / "outside.html";
  std::filesystem::create_symlink(outside, dir.Path() / "page.html");
  EXPECT_NE(ErrorOf([&] { files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite); }), 0);
  EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace quill
