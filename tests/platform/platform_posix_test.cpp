/*
 * Exercises the POSIX side of the platform layer: errno values turned into numbered run errors,
 * path bytes that are not valid UTF-8, and how FileTable writes a page by replacing it. The
 * replacement tests run for each way chosen by MakeUnnamedReplacements. They check the content,
 * that no extra name is left, the mode bits kept or taken from the umask, and which objects at the
 * path Open refuses. The last group makes files named like a writer's temporary. It checks that
 * RemoveIfLeftover deletes one only when its process has ended, it is not newer than this process,
 * unlocked, a plain file with one name, and its name has the exact shape.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_table_fixture.h"
#include "platform/files.h"
#include "platform/posix/leftovers.h"
#include "platform/posix/system_error.h"
#include "platform/posix/unnamed_files.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "support/case_name.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::ErrorOf;

// ENOENT is split by whether the folder exists: nofile.txt sits in a real folder and gives file
// not found, while nodir does not exist and gives path not found.
TEST(RunErrorTest, MissingFileAndMissingFolderAreTold) {
  test::TempDir dir;
  EXPECT_EQ(ErrnoToRunError(ENOENT, dir.TextOf("nofile.txt")).Number(), err::kFileNotFound);
  EXPECT_EQ(ErrnoToRunError(ENOENT, dir.TextOf("nodir/nofile.txt")).Number(), err::kPathNotFound);
  EXPECT_EQ(ErrnoToRunError(ENOSPC, u"x").Number(), err::kDiskFull);
  EXPECT_EQ(ErrnoToRunError(EACCES, u"x").Number(), err::kPermissionDenied);
}

// Each byte that cannot be read as UTF-8 (FF, and C3 followed by '(' which cannot continue it)
// becomes U+DC00 plus the byte, so PathToNative restores it exactly; the valid three-byte sequence
// becomes the one character shown.
TEST(NativePath, InvalidUtf8BytesComeBackUnchanged) {
  const std::string bytes = "a\xFF\xC3(\xE4\xB8\xAD.txt";
  const Text path = NativeToPath(bytes);
  EXPECT_EQ(path, (Text{u'a', u'\xDCFF', u'\xDCC3', u'(', u'中', u'.', u't', u'x', u't'}));
  EXPECT_EQ(PathToNative(path), bytes);
  EXPECT_EQ(PathToNative(u"目录/文件 1.txt"), "\xE7\x9B\xAE\xE5\xBD\x95/\xE6\x96\x87\xE4\xBB\xB6 1.txt");
}

using test::Entries;
using test::FileTableTest;

// With the size limit at 2, the 4-byte write fails as disk full; the limit is lifted at the end of
// the block, before Close.
TEST_F(FileTableTest, AFailedWriteIsAnError) {
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  {
    const test::FileSizeLimit limit(2);
    EXPECT_EQ(ErrorOf([&] { files.Write(1, "page"); }), err::kDiskFull);
  }
  files.Close(1);
}

// A former page this user may replace but not read: no comparison, so it is
// replaced as any page is. (Run by a user other than root, who reads
// anything.)
TEST_F(FileTableTest, AFormerPageThatCannotBeReadIsReplaced) {
  dir.Write("page.html", "a page");
  const std::string page = (dir.Path() / "page.html").string();
  // The page is made write-only for everyone, so it can be opened for writing but not read; the
  // folder is opened to all so a lower user can create a file beside the page.
  ASSERT_EQ(::chmod(page.c_str(), 0222), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  struct stat before {};
  ASSERT_EQ(::stat(page.c_str(), &before), 0);
  // The work runs in a forked child so that dropping root's privileges does not touch the test
  // process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgid comes before setuid, since after setuid to an ordinary user the group can no longer
    // be changed; exit code 3 marks that failure, 2 a RunError, 1 a kept former file and 0 a
    // replacement, and _exit skips exit handlers copied into the child.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    FileTable table;
    try {
      table.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
      table.Write(1, "a page");
      table.Close(1);
    } catch (const RunError&) {
      ::_exit(2);
    }
    ::_exit(table.KeptFormer(1) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Only 0 passes: the child replaced the page without raising and without keeping the former
  // file.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat after {};
  ASSERT_EQ(::stat(page.c_str(), &after), 0);
  // A new inode shows the page was replaced rather than rewritten in place, while its mode bits
  // are still the former 0222.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0222u);
  // Made readable again so dir.Read can check the content.
  ASSERT_EQ(::chmod(page.c_str(), 0644), 0);
  EXPECT_EQ(dir.Read("page.html"), "a page");
}

// Writing opens only a regular file that has no other name, and leaves
// whatever stands there otherwise as it was.
TEST_F(FileTableTest, WritingRefusesAnythingButAPageOfItsOwn) {
  dir.Write("text.txt", "text");
  // hard.html becomes a second name of text.txt, giving it a link count of 2; with the fifo and
  // the folder these are the three objects both write modes must refuse.
  ASSERT_EQ(::link((dir.Path() / "text.txt").c_str(), (dir.Path() / "hard.html").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.html").c_str(), 0600), 0);
  dir.MakeDir("folder.html");
  for (const char* page : {"hard.html", "pipe.html", "folder.html"}) {
    for (const OpenMode mode : {OpenMode::kTextOutput, OpenMode::kBinaryWrite}) {
      EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf(page), mode); }), err::kPathFileAccess) << page;
      EXPECT_FALSE(files.IsOpen(1));
    }
  }
  // text.txt keeping its content shows the refusal of the hard link did not truncate the shared
  // file.
  EXPECT_EQ(dir.Read("text.txt"), "text");
  // A character device is refused as well.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, u"/dev/null", OpenMode::kTextOutput); }), err::kPathFileAccess);
}

TEST_F(FileTableTest, ReadingAPipeFailsAtOnceInsteadOfHanging) {
  const auto fifo = dir.Path() / "pipe.txt";
  // Opening a fifo for reading would block until a writer appeared; Open must return an error at
  // once instead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, dir.TextOf("pipe.txt"), OpenMode::kBinaryRead); }), err::kPathFileAccess);
}

TEST_F(FileTableTest, WritingDoesNotFollowADanglingLink) {
  const auto outside = dir.Path() / "outside.html";
  // page.html points at a file that does not exist, so following the link would create
  // outside.html.
  std::filesystem::create_symlink(outside, dir.Path() / "page.html");
  EXPECT_NE(ErrorOf([&] { files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite); }), 0);
  EXPECT_FALSE(std::filesystem::exists(outside));
}


// Both ways a replacement is made on this system: without a name, and under
// a hidden name beside the path where the file system cannot make a file
// without one.
struct WayCase {
  const char* name;
  bool unnamed;
};

const auto kWays = testing::Values(WayCase{"Unnamed", true}, WayCase{"HiddenName", false});

class ReplacementWay : public FileTableTest, public testing::WithParamInterface<WayCase> {
 protected:
  // The way chosen here is not held by the fixture, so TearDown puts back the unnamed way for the
  // tests that follow.
  void SetUp() override { MakeUnnamedReplacements(GetParam().unnamed); }
  void TearDown() override { MakeUnnamedReplacements(true); }

  // Writes `bytes` as a replacement of page.html; `meanwhile` runs between
  // the open and the close.
  void Replace(const std::string& bytes, const std::function<void()>& meanwhile = {}) {
    files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
    files.Write(1, bytes);
    if (meanwhile) meanwhile();
    files.Close(1);
  }
};

TEST_P(ReplacementWay, ANewPageAndAReplacedOneAreWholeAndNothingElseStays) {
  Replace("new");
  EXPECT_EQ(dir.Read("page.html"), "new");
  // Between Write and Close the path must still hold the first content; afterwards only page.html
  // may be left, so no temporary name stays behind.
  Replace("newer", [&] { EXPECT_EQ(dir.Read("page.html"), "new"); });
  EXPECT_EQ(dir.Read("page.html"), "newer");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

// A file that came to stand at the path after the page began is replaced,
// as one that stood there before would have been.
TEST_P(ReplacementWay, AFileThatAppearsMeanwhileIsReplaced) {
  // The file written at the path between open and close loses to the new page, and no second entry
  // appears.
  Replace("new", [&] { dir.Write("page.html", "someone else's"); });
  EXPECT_EQ(dir.Read("page.html"), "new");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

TEST_P(ReplacementWay, ADiscardOrAFailedWriteLeavesTheFormerFileAndNothingElse) {
  dir.Write("page.html", "old page");
  // The first attempt is discarded; the second fails on the size limit and is then closed; each
  // must leave old page and no extra entry.
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  files.Write(1, "new page");
  files.Discard(1);
  files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
  {
    const test::FileSizeLimit limit(2);
    EXPECT_EQ(ErrorOf([&] { files.Write(1, "new page"); }), err::kDiskFull);
  }
  files.Close(1);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(dir.Read("page.html"), "old page");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"page.html"});
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacementWay, kWays, test::CaseName());

struct ModeCase {
  const char* name;
  mode_t former;  // 0: no file at the path yet
  mode_t umask;
  mode_t expected;
};

class ReplacementMode : public FileTableTest, public testing::WithParamInterface<ModeCase> {};

// Each case runs both ways in turn; the umask is set only around Open, so the mode is fixed when
// the page is opened. Worked: no former file and umask 077 give 0666 & ~077 = 0600, while a former
// 0666 page under the same umask stays 0666.
TEST_P(ReplacementMode, IsTheFormerFilesOrWhatCreatingGives) {
  const ModeCase& c = GetParam();
  const auto page = dir.Path() / "page.html";
  for (const bool unnamed : {true, false}) {
    MakeUnnamedReplacements(unnamed);
    // Removed first so each pass starts either with no file or with a fresh one set to the case's
    // bits.
    std::filesystem::remove(page);
    if (c.former != 0) {
      dir.Write("page.html", "old");
      ASSERT_EQ(::chmod(page.c_str(), c.former), 0);
    }
    const mode_t saved = ::umask(c.umask);
    files.Open(1, dir.TextOf("page.html"), OpenMode::kBinaryWrite);
    ::umask(saved);
    files.Write(1, "new");
    files.Close(1);
    struct stat st {};
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    // Mask 07777 also compares the setuid, setgid and sticky bits, not only the permissions.
    EXPECT_EQ(st.st_mode & 07777, c.expected) << (unnamed ? "unnamed" : "hidden name");
    EXPECT_EQ(dir.Read("page.html"), "new");
  }
  // Restores the unnamed way, as the ReplacementWay fixture does.
  MakeUnnamedReplacements(true);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplacementMode,
                         testing::Values(ModeCase{"NewUnderUmask022", 0, 022, 0644},
                                         ModeCase{"NewUnderUmask077", 0, 077, 0600},
                                         ModeCase{"ReplacedKeepsItsBits", 0640, 022, 0640},
                                         ModeCase{"ReplacedKeepsBitsTheUmaskWouldDrop", 0666, 077, 0666},
                                         ModeCase{"ReplacedExecutable", 0755, 022, 0755}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// What a killed writer left behind is removed by a later process, and nothing
// that could still be in use, or is not such a leftover, is.

// The number of a process that has ended.
pid_t EndedProcess() {
  // The child exits at once and waitpid reaps it, so the returned number is of a process that has
  // ended.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// The default random part is 16 characters; the ShortRandomPart case passes 15 to show the length
// is checked.
std::string LeftoverName(pid_t pid, const char* random = "0123456789abcdef") {
  return ".quillmere-" + std::to_string(pid) + "-" + random + ".tmp";
}

enum class Leftover { Plain, Newer, Locked, Folder, SecondName };

struct LeftoverCase {
  const char* name;
  Leftover kind;
  // A function, so the ended process is forked when the test runs rather than when the cases are
  // built.
  std::string (*file)();  // its name
  bool removed;
};

class LeftoverTest : public FileTableTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTest, IsRemovedOnlyWhenNoProcessCanBeWritingIt) {
  const LeftoverCase& c = GetParam();
  const std::string name = c.file();
  const auto file = dir.Path() / name;
  if (c.kind == Leftover::Folder) {
    dir.MakeDir(name);
  } else {
    dir.Write(name, "part of a page");
  }
  // Written an hour before this process started, or an hour after now.
  const timespec hour{3600, 0};
  timespec when{};
  ::clock_gettime(CLOCK_REALTIME, &when);
  // Worked: Newer moves the time 3600 s past now; every other kind moves it 3600 + 86400 = 90000 s
  // back, well before this process began.
  when.tv_sec += c.kind == Leftover::Newer ? hour.tv_sec : -hour.tv_sec - 24 * 3600;
  const timespec times[2] = {when, when};
  // AT_SYMLINK_NOFOLLOW dates the entry itself, and the same time goes into access and
  // modification.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  int lock = -1;
  if (c.kind == Leftover::Locked) {
    // An exclusive flock kept on its own descriptor while RemoveIfLeftover runs is what a writer
    // still at work would hold.
    lock = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  }
  if (c.kind == Leftover::SecondName) {
    ASSERT_EQ(::link(file.c_str(), (dir.Path() / "other").c_str()), 0);
  }

  // RemoveIfLeftover takes a descriptor of the folder and a name inside it.
  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  RemoveIfLeftover(folder, name.c_str());
  ::close(folder);
  if (lock >= 0) ::close(lock);
  std::error_code ignored;
  // symlink_status with an error code reports a missing entry as not existing without throwing and
  // without following links.
  EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(file, ignored)), c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftoverTest,
    testing::Values(LeftoverCase{"OfAnEndedProcess", Leftover::Plain, [] { return LeftoverName(EndedProcess()); }, true},
                    LeftoverCase{"OfARunningProcess", Leftover::Plain, [] { return LeftoverName(::getppid()); }, false},
                    LeftoverCase{"OfThisProcess", Leftover::Plain, [] { return LeftoverName(::getpid()); }, false},
                    LeftoverCase{"NewerThanThisProcess", Leftover::Newer,
                                 [] { return LeftoverName(EndedProcess()); }, false},
                    LeftoverCase{"Locked", Leftover::Locked, [] { return LeftoverName(EndedProcess()); }, false},
                    LeftoverCase{"AFolder", Leftover::Folder, [] { return LeftoverName(EndedProcess()); }, false},
                    LeftoverCase{"WithASecondName", Leftover::SecondName,
                                 [] { return LeftoverName(EndedProcess()); }, false},
                    LeftoverCase{"ShortRandomPart", Leftover::Plain,
                                 [] { return LeftoverName(EndedProcess(), "0123456789abcde"); }, false},
                    LeftoverCase{"NotHidden", Leftover::Plain,
                                 [] { return LeftoverName(EndedProcess()).substr(1); }, false},
                    LeftoverCase{"AnotherSuffix", Leftover::Plain,
                                 [] { return LeftoverName(EndedProcess()) + ".html"; }, false}),
    test::CaseName());

}  // namespace
}  // namespace quill
