// Bad folders, run as a user runs the console program: a real process on a
// real tree, with a time limit. Whatever a folder holds, the program ends in
// time with a clear outcome, changes no file but the pages it was asked to
// write, and writes nothing outside the folder. Each tree lies in a folder of
// its own inside a parent, so that links can point out of it and the parent
// shows anything written there.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "codec/encode.h"
#include "files/tree.h"
#include "page/page.h"
#include "picture/picture_fixtures.h"
#include "platform/text.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tree_snapshot.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Printable;

const std::string kDone = "已经干完！\n";

std::vector<std::string> Printables(std::vector<std::string> paths) {
  for (auto& p : paths) p = Printable(p);
  return paths;
}

class HostileTest : public testing::Test {
 protected:
  // The folder's own name is hostile too: an option's letters, quotes, a
  // shell expansion and a byte that is not UTF-8.
  HostileTest() : folder_(parent_.Path() / "in -y \"$(x)\" \xFF") { fs::create_directory(folder_); }
  // Some trees are deeper than the system's path limit.
  ~HostileTest() override { test::RemoveContents(parent_.Path()); }

  fs::path In(const std::string& relative) const { return folder_ / relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(In(relative).parent_path());
    std::ofstream out(In(relative), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out) << Printable(relative);
  }
  std::string Read(const std::string& relative) const { return test::ReadBytes(In(relative)); }
  const fs::path& Folder() const { return folder_; }
  std::string FolderPath() const { return folder_.string(); }

  // Runs the program on the folder with `options`, the folder after "--",
  // and takes what the parent holds before and after. With a memory limit
  // (KiB of address space) it runs under it.
  test::ProcessResult Convert(std::vector<std::string> options, std::chrono::milliseconds limit = 120s,
                              std::optional<unsigned long> memoryKiB = std::nullopt) {
    before_ = test::TakeSnapshot(parent_.Path());
    options.push_back("--");
    options.push_back(FolderPath());
    std::string program = QUILL_CLI_PATH;
    if (memoryKiB) {
      options.insert(options.begin(), {"-c", "ulimit -v " + std::to_string(*memoryKiB) + " && exec \"$0\" \"$@\"",
                                       QUILL_CLI_PATH});
      program = "/bin/sh";
    }
    const test::ProcessResult r = test::RunProcess(program, options, limit);
    EXPECT_FALSE(r.timedOut) << "still running after " << limit.count() << " ms:\n" << r.err;
    after_ = test::TakeSnapshot(parent_.Path());
    return r;
  }

  // Nothing in the parent is new, gone or changed but these pages of the
  // folder (new, or replaced).
  void ExpectOnlyPages(std::vector<std::string> pages) const {
    const std::string prefix = folder_.filename().string() + "/";
    for (auto& p : pages) p = prefix + p;
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(Printables(test::ChangedPaths(before_, after_)), Printables(pages));
  }

  // The run-time error the program reports, and its exit status; `file` is
  // the one being converted, if any.
  void ExpectRunError(const test::ProcessResult& r, int number, const std::string& description,
                      const std::string& file = "") const {
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("【警告！】" + description + " 错误 " + std::to_string(number) + "\n"), std::string::npos)
        << r.err;
    if (!file.empty()) {
      EXPECT_NE(r.err.find("（正在转换的文件：" + In(file).string() + "）\n"), std::string::npos) << r.err;
    }
  }

  void ExpectDone(const test::ProcessResult& r) const {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.ends_with(kDone)) << r.err;
  }

  const fs::path& Parent() const { return parent_.Path(); }

 private:
  test::TempDir parent_;
  fs::path folder_;
  test::TreeSnapshot before_, after_;
};

// A device node, or false when this process may not make one.
bool MakeDevice(const fs::path& at, unsigned major, unsigned minor) {
  if (::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0) return true;
  if (errno == EPERM) return false;
  throw std::runtime_error("mknod " + at.string());
}

void MakeSocket(const fs::path& at) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (at.native().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, at.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("cannot make socket " + at.string());
}

const std::string kPng = test::Png(16, 32, 8, 6);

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
    case Special::Socket: MakeSocket(at); return true;
    case Special::NullDevice: return MakeDevice(at, 1, 3);
    case Special::ZeroDevice: return MakeDevice(at, 1, 5);
  }
  return false;
}

class SpecialFileTest : public HostileTest, public testing::WithParamInterface<SpecialCase> {};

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
// Something other than a page of its own at the page's path: the program
// asks (when the system says something is there), is told yes, and refuses to
// write it. Nothing is changed, inside the folder or out.

enum class InTheWay {
  LinkToTheFullDevice,
  FullDevice,
  NullDevice,
  Pipe,
  Folder,
  LinkOutside,
  DanglingLinkOutside,
  HardLinkOutside,
  HardLinkToTheText,
};

struct InTheWayCase {
  const char* name;
  InTheWay kind;
  bool asked;  // the system reports something at the page's path
};

struct EncodingCase {
  const char* name;
  const char* option;
};

class PageInTheWayTest : public HostileTest,
                         public testing::WithParamInterface<std::tuple<InTheWayCase, EncodingCase>> {
 protected:
  // False when the case needs a device node and this process may not make one.
  bool Place(InTheWay kind) {
    const fs::path page = In("a.html");
    const fs::path outside = Parent() / "outside.html";
    switch (kind) {
      case InTheWay::LinkToTheFullDevice: fs::create_symlink("/dev/full", page); return true;
      case InTheWay::FullDevice: return MakeDevice(page, 1, 7);
      case InTheWay::NullDevice: return MakeDevice(page, 1, 3);
      case InTheWay::Pipe: test::MakePipe(page); return true;
      case InTheWay::Folder: fs::create_directory(page); return true;
      case InTheWay::LinkOutside: fs::create_symlink("../outside.html", page); return true;
      case InTheWay::DanglingLinkOutside:
        fs::create_directory(Parent() / "outside");
        fs::create_symlink("../outside/a.html", page);
        return true;
      case InTheWay::HardLinkOutside: fs::create_hard_link(outside, page); return true;
      case InTheWay::HardLinkToTheText: fs::create_hard_link(In("a.txt"), page); return true;
    }
    return false;
  }
};

TEST_P(PageInTheWayTest, IsNotWritten) {
  const auto& [way, encoding] = GetParam();
  Write("a.txt", "text");
  std::ofstream(Parent() / "outside.html") << "a page outside the folder";
  if (!Place(way.kind)) GTEST_SKIP() << "making device nodes is not permitted";
  const test::ProcessResult r = Convert({"--yes", "-e", encoding.option});
  ExpectRunError(r, 75, "路径/文件访问错误", "a.txt");
  EXPECT_EQ(r.err.find("已经存在！是否覆盖？") != std::string::npos, way.asked) << r.err;
  ExpectOnlyPages({});
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, PageInTheWayTest,
    testing::Combine(testing::Values(InTheWayCase{"LinkToTheFullDevice", InTheWay::LinkToTheFullDevice, true},
                                     InTheWayCase{"FullDevice", InTheWay::FullDevice, true},
                                     InTheWayCase{"NullDevice", InTheWay::NullDevice, true},
                                     InTheWayCase{"Pipe", InTheWay::Pipe, true},
                                     InTheWayCase{"Folder", InTheWay::Folder, true},
                                     InTheWayCase{"LinkOutside", InTheWay::LinkOutside, true},
                                     InTheWayCase{"DanglingLinkOutside", InTheWay::DanglingLinkOutside, false},
                                     InTheWayCase{"HardLinkOutside", InTheWay::HardLinkOutside, true},
                                     InTheWayCase{"HardLinkToTheText", InTheWay::HardLinkToTheText, true}),
                     testing::Values(EncodingCase{"Gb2312", "gb2312"}, EncodingCase{"Utf8", "utf-8"})),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name; });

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

class LinkTest : public HostileTest, public testing::WithParamInterface<LinkCase> {};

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
// Names as the system allows them. The page is named after the same bytes,
// and its title is the name shown as well as UTF-8 can.

struct NameCase {
  const char* name;
  std::string file;
  std::string page;
  std::string title;  // in the UTF-8 page
};

class NameTest : public HostileTest, public testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, GivesThePageTheSameBytes) {
  const NameCase& c = GetParam();
  Write(c.file, c.file.ends_with(".gif") ? test::Gif(3, 4, 0) : "text");
  for (const char* encoding : {"gb2312", "utf-8"}) {
    const test::ProcessResult r = Convert({"--yes", "-e", encoding});
    ExpectDone(r);
    ExpectOnlyPages({c.page});
  }
  EXPECT_NE(Read(c.page).find("<title>" + c.title + "</title>"), std::string::npos) << Printable(Read(c.page));
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Hostile, NameTest,
    testing::Values(NameCase{"Spaces", " a  b .txt", " a  b .html", " a  b "},
                    NameCase{"Quotes", "it's \"so\".txt", "it's \"so\".html", "it's \"so\""},
                    NameCase{"Newline", "line\nbreak\r\n.txt", "line\nbreak\r\n.html", "line\nbreak\r\n"},
                    NameCase{"ShellCharacters", "$(touch x) `id`;|&<>*?[!]~#%{a,b}.txt",
                             "$(touch x) `id`;|&<>*?[!]~#%{a,b}.html", "$(touch x) `id`;|&<>*?[!]~#%{a,b}"},
                    NameCase{"LikeAnOption", "-n.txt", "-n.html", "-n"},
                    NameCase{"Backslash", "a\\b.txt", "a\\b.html", "a\\b"},
                    NameCase{"Chinese", "中文 名.txt", "中文 名.html", "中文 名"},
                    NameCase{"Gbk", "\xB2\xE2\xCA\xD4.txt", "\xB2\xE2\xCA\xD4.html",
                             kReplacement + kReplacement + kReplacement + kReplacement},
                    NameCase{"CutUtf8", "\xE4\xB8.txt", "\xE4\xB8.html", kReplacement + kReplacement},
                    NameCase{"ByteFF", "\xFF\xFE.TXT", "\xFF\xFE.html", kReplacement + kReplacement},
                    NameCase{"Dots", "a.b..txt", "a.b..html", "a.b."},
                    NameCase{"PictureWithQuotes", "say \"cheese\".gif", "say \"cheese\".html", "say \"cheese\""},
                    NameCase{"HostileFolder", "-y \xFF\n$(x)/b.txt", "-y \xFF\n$(x)/b.html", "b"}),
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

class LengthTest : public HostileTest, public testing::WithParamInterface<LengthCase> {};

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
// One file more than a run can count: the run ends while collecting, before
// a single page is written.

struct CountCase {
  const char* name;
  bool flat;
  int inFolder;
  int inSubfolder;
};

class TooManyTextsTest : public HostileTest, public testing::WithParamInterface<CountCase> {};

TEST_P(TooManyTextsTest, OverflowWithNothingWritten) {
  const CountCase& c = GetParam();
  fs::create_directory(In("sub"));
  for (int i = 0; i < c.inFolder; ++i) test::Touch(In(std::to_string(i) + ".txt"));
  for (int i = 0; i < c.inSubfolder; ++i) test::Touch(In("sub/" + std::to_string(i) + ".txt"));
  std::vector<std::string> options{"--yes"};
  if (c.flat) options.push_back("--flat");
  const test::ProcessResult r = Convert(options);
  ExpectRunError(r, 6, "溢出");
  EXPECT_EQ(r.err.find("正在转换第"), std::string::npos) << r.err;
  ExpectOnlyPages({});
}

INSTANTIATE_TEST_SUITE_P(Hostile, TooManyTextsTest,
                         testing::Values(CountCase{"Flat", true, 32768, 0},
                                         CountCase{"Subfolders", false, 16384, 16384}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// Pictures that are not what their names say, and a text that is a picture:
// each gets the page its name calls for.

struct PictureCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* encoding;
  std::string expected;  // in the page
};

class MisnamedTest : public HostileTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(MisnamedTest, GetsThePageItsNameCallsFor) {
  const PictureCase& c = GetParam();
  Write(c.file, c.bytes);
  const test::ProcessResult r = Convert({"-e", c.encoding});
  ExpectDone(r);
  const std::string page = fs::path(c.file).replace_extension(".html").string();
  ExpectOnlyPages({page});
  EXPECT_NE(Read(page).find(c.expected), std::string::npos) << Printable(Read(page));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MisnamedTest,
    testing::Values(
        PictureCase{"EmptyPicture", "e.png", "", "gb2312", "<img src=\"e.png\" width=\"0\" height=\"0\" />"},
        PictureCase{"TextNamedAsPicture", "t.gif", "hello, world\r\n", "gb2312",
                    "<img src=\"t.gif\" width=\"0\" height=\"0\" />"},
        PictureCase{"PngNamedAsGif", "p.gif", kPng, "gb2312", "<img src=\"p.gif\" width=\"16\" height=\"32\" />"},
        PictureCase{"CutJpeg", "j.jpg", "\xFF\xD8\xFF", "utf-8", "<img src=\"j.jpg\" width=\"0\" height=\"0\" />"},
        PictureCase{"PngNamedAsText", "x.txt", kPng, "gb2312", "NG\r\n<br />\x1A\r\n<br />"},
        PictureCase{"PngNamedAsTextInUtf8", "x.txt", kPng, "utf-8", "NG\r\n<br />\x1A\r\n<br />"}),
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
