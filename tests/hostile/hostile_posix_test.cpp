// Bad folders that only POSIX systems can hold: pipes, sockets, device
// nodes, symbolic links, names that are not UTF-8 or hold what Windows keeps
// for itself, paths at the system's limits of 255 and 4096 bytes; and a
// gigabyte text under a memory limit.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "codec/encode.h"
#include "files/tree.h"
#include "files/tree_posix.h"
#include "hostile.h"
#include "page/page.h"
#include "picture/picture_fixtures.h"
#include "platform/text.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {

// An option's letters, quotes, a shell expansion and a byte that is not UTF-8.
std::string test::HostileFolderName() { return "in -y \"$(x)\" \xFF"; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HostileTest;
using test::kDone;
using test::kPng;
using test::NameTest;
using test::PageInTheWayTest;
using test::Printable;
using test::TooManyTextsTest;

// ---------------------------------------------------------------------------
// Entries that are not files: never read, never given a page.

enum class Special { Pipe, Socket, NullDevice, ZeroDevice };

struct SpecialCase {
  const char* name;
  Special kind;
};

// False when the entry needs a device node and this process may not make one.
bool MakeSpecial(Special kind, const fs::path& at) {
  switch (kind) {
    case Special::Pipe: test::MakePipe(at); return true;
    case Special::Socket: test::MakeSocket(at); return true;
    case Special::NullDevice: return test::MakeDevice(at, 1, 3);
    case Special::ZeroDevice: return test::MakeDevice(at, 1, 5);
  }
  return false;
}

class SpecialFileTest : public test::HostileTest, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFileTest, IsPassedOver) {
  Write("a.txt", "text");
  Write("sub/b.txt", "more");
  for (const char* name : {"x.txt", "y.png", "sub/z.txt"}) {
    if (!MakeSpecial(GetParam().kind, In(name))) GTEST_SKIP() << "making device nodes is not permitted";
  }
  const test::ProcessResult r = Convert({"--yes"});
  ExpectDone(r);
  EXPECT_NE(r.err.find("总文件数 2 正在转换第 2 文件\n"), std::string::npos) << r.err;
  ExpectOnlyPages({"a.html", "sub/b.html"});
}

INSTANTIATE_TEST_SUITE_P(Hostile, SpecialFileTest,
                         testing::Values(SpecialCase{"Pipe", Special::Pipe}, SpecialCase{"Socket", Special::Socket},
                                         SpecialCase{"NullDevice", Special::NullDevice},
                                         SpecialCase{"ZeroDevice", Special::ZeroDevice}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// What only POSIX systems can put at the page's path: links, device nodes,
// a pipe.

bool ALinkToTheFullDevice(const fs::path& page, const fs::path&, const fs::path&) {
  fs::create_symlink("/dev/full", page);
  return true;
}

bool TheFullDevice(const fs::path& page, const fs::path&, const fs::path&) { return test::MakeDevice(page, 1, 7); }

bool TheNullDevice(const fs::path& page, const fs::path&, const fs::path&) { return test::MakeDevice(page, 1, 3); }

bool APipe(const fs::path& page, const fs::path&, const fs::path&) {
  test::MakePipe(page);
  return true;
}

bool ALinkOutside(const fs::path& page, const fs::path&, const fs::path&) {
  fs::create_symlink("../outside.html", page);
  return true;
}

bool ADanglingLinkOutside(const fs::path& page, const fs::path&, const fs::path& parent) {
  fs::create_directory(parent / "outside");
  fs::create_symlink("../outside/a.html", page);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Posix, PageInTheWayTest,
    testing::Combine(testing::Values(test::InTheWayCase{"LinkToTheFullDevice", ALinkToTheFullDevice, true},
                                     test::InTheWayCase{"FullDevice", TheFullDevice, true},
                                     test::InTheWayCase{"NullDevice", TheNullDevice, true},
                                     test::InTheWayCase{"Pipe", APipe, true},
                                     test::InTheWayCase{"LinkOutside", ALinkOutside, true},
                                     test::InTheWayCase{"DanglingLinkOutside", ADanglingLinkOutside, false}),
                     testing::ValuesIn(test::kEncodings)),
    test::InTheWayName);

// ---------------------------------------------------------------------------
// Links: a link to a file stands for that file only when it leads to a file
// inside the folder; any other is passed over, and the program says how many
// it passed over once the run is done. A link to a folder is never walked, so
// neither a cycle nor a way out of the folder is followed.

std::string PassedOver(int count) {
  return "【注意】有 " + std::to_string(count) + " 个链接指向所选文件夹以外的文件，已跳过，没有转换。\n";
}

TEST_F(HostileTest, LinksToFoldersAreNotWalked) {
  Write("a.txt", "text");
  Write("sub/b.txt", "more");
  fs::create_directory(Parent() / "outside");
  std::ofstream(Parent() / "outside" / "d.txt") << "outside too";
  fs::create_directory_symlink("..", In("sub/loop"));
  fs::create_directory_symlink(".", In("sub/self"));
  fs::create_directory_symlink("..", In("up"));
  fs::create_directory_symlink("../outside", In("out"));
  fs::create_symlink("../missing.txt", In("dangling.txt"));
  const test::ProcessResult r = Convert({"--yes"});
  ExpectDone(r);
  ExpectOnlyPages({"a.html", "sub/b.html"});
}

struct LinkCase {
  const char* name;
  const char* link;    // below the folder
  const char* target;  // what the link holds; "../" leads to the parent
  const char* page;    // the page it gets, empty when it is passed over
};

class LinkTest : public test::HostileTest, public testing::WithParamInterface<LinkCase> {};

// Someone else's archive, unpacked: its notes.txt may lead to a private file
// outside it, whose content must never land in a page inside the folder.
TEST_P(LinkTest, IsFollowedOnlyInsideTheFolder) {
  const LinkCase& c = GetParam();
  std::ofstream(Parent() / "secret.txt") << "private key";
  std::ofstream(Parent() / "secret.png") << kPng;
  fs::create_directory(Parent() / "outside");
  std::ofstream(Parent() / "outside" / "secret.txt") << "shell history";
  Write("a.txt", "text");
  Write("sub/b.txt", "more");
  fs::create_directory_symlink("../outside", In("outdir"));
  fs::create_directory_symlink("sub", In("subdir"));
  fs::create_symlink("../secret.txt", In(".hop"));  // hidden: never listed itself
  fs::create_symlink(c.target, In(c.link));
  for (const char* flat : {"", "--flat"}) {
    std::vector<std::string> options{"--yes"};
    if (*flat != '\0') {
      if (fs::path(c.link).has_parent_path()) continue;  // a flat run never sees it
      options.push_back(flat);
    }
    const test::ProcessResult r = Convert(options);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> pages{"a.html"};
    if (*flat == '\0') pages.push_back("sub/b.html");
    if (*c.page != '\0') pages.push_back(c.page);
    ExpectOnlyPages(pages);
    EXPECT_TRUE(r.err.ends_with(*c.page != '\0' ? kDone : kDone + PassedOver(1))) << flat << r.err;
    for (const std::string& page : pages) {
      EXPECT_EQ(Read(page).find("private key"), std::string::npos) << page;
      EXPECT_EQ(Read(page).find("shell history"), std::string::npos) << page;
      fs::remove(In(page));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, LinkTest,
    testing::Values(LinkCase{"TextOutside", "notes.txt", "../secret.txt", ""},
                    LinkCase{"PictureOutside", "photo.png", "../secret.png", ""},
                    LinkCase{"AbsoluteOutside", "notes.txt", "/etc/hostname", ""},
                    LinkCase{"ChainEndingOutside", "notes.txt", ".hop", ""},
                    LinkCase{"ThroughALinkedFolderOutside", "notes.txt", "outdir/secret.txt", ""},
                    LinkCase{"Within", "notes.txt", "a.txt", "notes.html"},
                    LinkCase{"FromASubfolderWithin", "sub/up.txt", "../a.txt", "sub/up.html"},
                    LinkCase{"ThroughALinkedFolderWithin", "notes.txt", "subdir/b.txt", "notes.html"}),
    test::CaseName());

TEST_F(HostileTest, EveryLinkPassedOverIsCountedOnce) {
  std::ofstream(Parent() / "secret.txt") << "private key";
  Write("a.txt", "text");
  fs::create_directory(In("sub"));
  for (const char* link : {"x.txt", "y.gif", "sub/z.txt"}) fs::create_symlink("/etc/hostname", In(link));
  fs::create_symlink("../../secret.txt", In("sub/w.txt"));
  fs::create_symlink("/etc/hostname", In("not-a-kind.doc"));  // never collected anyway
  const test::ProcessResult r = Convert({"--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.ends_with(kDone + PassedOver(4))) << r.err;
  ExpectOnlyPages({"a.html"});
}

// ---------------------------------------------------------------------------
// Names only POSIX systems allow: quotes, line breaks, the characters Windows
// keeps for itself, a backslash, and bytes that are not UTF-8.

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Posix, NameTest,
    testing::Values(test::NameCase{"Quotes", "it's \"so\".txt", "it's \"so\".html", "it's \"so\""},
                    test::NameCase{"Newline", "line\nbreak\r\n.txt", "line\nbreak\r\n.html", "line\nbreak\r\n"},
                    test::NameCase{"ShellCharacters", "$(touch x) `id`;|&<>*?[!]~#%{a,b}.txt",
                                   "$(touch x) `id`;|&<>*?[!]~#%{a,b}.html", "$(touch x) `id`;|&<>*?[!]~#%{a,b}"},
                    test::NameCase{"Backslash", "a\\b.txt", "a\\b.html", "a\\b"},
                    test::NameCase{"Gbk", "\xB2\xE2\xCA\xD4.txt", "\xB2\xE2\xCA\xD4.html",
                                   kReplacement + kReplacement + kReplacement + kReplacement},
                    test::NameCase{"CutUtf8", "\xE4\xB8.txt", "\xE4\xB8.html", kReplacement + kReplacement},
                    test::NameCase{"ByteFF", "\xFF\xFE.TXT", "\xFF\xFE.html", kReplacement + kReplacement},
                    test::NameCase{"PictureWithQuotes", "say \"cheese\".gif", "say \"cheese\".html", "say \"cheese\""},
                    test::NameCase{"HostileFolder", "-y \xFF\n$(x)/b.txt", "-y \xFF\n$(x)/b.html", "b"}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Paths at the system's limits: 255 bytes for a name, 4096 for a path with its
// closing zero. What fits is converted; a page that does not fit, or a folder
// the system cannot reach by its path, is a clear error with nothing written.

// Makes the file `name` below the folder `root` in a chain of new folders, so
// that its whole path is `length` bytes long; returns it relative to `root`.
// Made through descriptors: the path may be longer than the system takes.
std::string MakeDeepFile(const fs::path& root, size_t length, const std::string& name) {
  size_t room = length - root.native().size() - 1 - name.size();  // for "/folder" parts
  std::string relative;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (room > 0) {
    size_t part = std::min<size_t>(room - 1, 200);
    if (room - 1 - part == 1) --part;  // never leave room for only a "/"
    const std::string folder(part, 'd');
    relative += folder + "/";
    if (dir < 0 || ::mkdirat(dir, folder.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
    const int next = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = next;
    room -= part + 1;
  }
  const int fd = dir < 0 ? -1 : ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const bool written = fd >= 0 && ::write(fd, "text", 4) == 4;
  if (fd >= 0) ::close(fd);
  if (dir >= 0) ::close(dir);
  if (!written) throw std::runtime_error("cannot make a deep file");
  return relative + name;
}

struct LengthCase {
  const char* name;
  std::string file;       // the name of the file
  size_t pathLength;      // its whole path's length, 0 to put it in the folder itself
  std::string page;       // the name of its page, when it is written
  int number;             // the error number, 0 for success
  bool whileConverting;   // the error names the file being converted
};

class LengthTest : public test::HostileTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(LengthTest, FitsOrIsAClearError) {
  const LengthCase& c = GetParam();
  std::string file = c.file;
  if (c.pathLength == 0) {
    Write(file, "text");
  } else {
    file = MakeDeepFile(Folder(), c.pathLength, c.file);
    ASSERT_EQ(In(file).native().size(), c.pathLength);
  }
  const std::string folders = file.substr(0, file.size() - c.file.size());
  const test::ProcessResult r = Convert({"--yes"});
  if (c.number == 0) {
    ExpectDone(r);
    ExpectOnlyPages({folders + c.page});
  } else {
    // A folder beyond the limit fails while the files are collected, before
    // any file is converted.
    ExpectRunError(r, c.number, "错误的文件名或文件号", c.whileConverting ? file : "");
    if (!c.whileConverting) {
      EXPECT_EQ(r.err.find("正在转换第"), std::string::npos) << r.err;
    }
    ExpectOnlyPages({});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, LengthTest,
    testing::Values(LengthCase{"LongestNameWhosePageFits", std::string(250, 'n') + ".txt", 0,
                               std::string(250, 'n') + ".html", 0, false},
                    LengthCase{"LongestNameTooLongForItsPage", std::string(251, 'n') + ".txt", 0, "", 52, true},
                    LengthCase{"LongestPictureName", std::string(250, 'n') + ".jpeg", 0,
                               std::string(250, 'n') + ".html", 0, false},
                    LengthCase{"LongestPathWhosePageFits", "x.txt", 4094, "x.html", 0, false},
                    LengthCase{"LongestPathTooLongForItsPage", "x.txt", 4095, "", 52, true},
                    LengthCase{"FolderBeyondTheLimit", "x.txt", 4200, "", 52, false}),
    test::CaseName());

// ---------------------------------------------------------------------------
// Too many texts in one folder, or in two: Wine reads a whole folder for
// every file it makes, so that filling folders this full takes it minutes.

INSTANTIATE_TEST_SUITE_P(Posix, TooManyTextsTest,
                         testing::Values(test::CountCase{"Flat", true, 32768, 0, 0},
                                         test::CountCase{"Subfolders", false, 16384, 1, 16384}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// A text of a gigabyte, converted in the memory a small text takes: it is
// read and its page written piece by piece. Too heavy for the sanitizers'
// bookkeeping, which also reserves more address space than a memory limit
// lets through.

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_SANITIZED 1
#endif
#endif

constexpr size_t kMiB = size_t{1} << 20;

// The page the program writes in GB2312 for an ASCII `text` in big.txt.
std::string AsciiPage(const std::string& text) {
  const std::optional<Text> page =
      ComposeTextPage(u"gb2312", u"big", Text(text.begin(), text.end()), [] { return true; });
  return EncodeAnsiPage(page.value());
}

std::string BytesAt(const fs::path& file, uint64_t offset, size_t count) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes.substr(0, static_cast<size_t>(in.gcount()));
}

TEST_F(HostileTest, AGigabyteTextIsConvertedInTheMemoryOfASmallOne) {
#ifdef QUILL_SANITIZED
  GTEST_SKIP() << "not under the sanitizers";
#endif
  // 1024 lines of 1024 bytes with a pair of spaces in each: the page of n
  // blocks is its head, n times the block's body, and its tail.
  std::string line = "The quick brown fox  jumps over the lazy dog. ";
  while (line.size() < 1022) line += line;
  line.resize(1022);
  line += "\r\n";
  std::string block;
  for (int i = 0; i < 1024; ++i) block += line;
  ASSERT_EQ(block.size(), kMiB);
  {
    std::ofstream out(In("big.txt"), std::ios::binary);
    for (int i = 0; i < 1024; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    ASSERT_TRUE(out);
  }

  // 64 MiB of address space, the program's code and libraries included:
  // not a tenth of the text.
  const test::ProcessResult r = Convert({"--yes"}, 240s, 64 * 1024);
  ExpectDone(r);
  ExpectOnlyPages({"big.html"});
  const std::string one = AsciiPage(block);
  const std::string two = AsciiPage(block + block);
  const uint64_t size = fs::file_size(In("big.html"));
  EXPECT_EQ(size, one.size() + 1023 * (two.size() - one.size()));
  EXPECT_EQ(BytesAt(In("big.html"), 0, kMiB), two.substr(0, kMiB));
  EXPECT_EQ(BytesAt(In("big.html"), size - kMiB, kMiB), two.substr(two.size() - kMiB));
}

}  // namespace
}  // namespace quill
