#include "files/listing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Every name of a listing, sorted as plain text, for tests about which names come.
std::vector<Text> ListAll(TextView pathWithPattern, int32_t mask, TextView root = {}) {
  std::vector<Text> names;
  for (Text name = Dir(pathWithPattern, mask, root); !name.empty(); name = Dir()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// One folder holding an entry of every kind the listing tells apart.
class ListingTree : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path& root = dir.Path();
    test::Touch(root / "a.txt");
    test::Touch(root / "b.doc");
    dir.MakeDir("sub");
    test::Touch(root / "sub" / "inner.txt");
    test::Touch(root / ".hidden.txt");
    dir.MakeDir(".hiddendir");
    test::MakePipe(root / "pipe.txt");
    MakeSocket(root / "sock.txt");
    fs::create_symlink("a.txt", root / "linkfile.txt");
    fs::create_symlink("sub", root / "linkdir");
    fs::create_symlink("missing", root / "dangling.txt");
  }

  static void MakeSocket(const fs::path& file) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.native().size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, file.c_str(), file.native().size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }

  Text Folder() const { return dir.PathText() + kSep; }

  test::TempDir dir;
};

TEST_F(ListingTree, FilesOnlyGivesRegularFilesAndLinksToThem) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrFilesOnly), (std::vector<Text>{u"a.txt", u"b.doc", u"linkfile.txt"}));
}

TEST_F(ListingTree, WithFoldersAddsRealFoldersOnly) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrWithFolders),
            (std::vector<Text>{u"a.txt", u"b.doc", u"linkfile.txt", u"sub"}));
}

struct PatternCase {
  const char* name;
  Text pattern;
  std::vector<Text> names;
};

class ListingPattern : public ListingTree, public testing::WithParamInterface<PatternCase> {};

TEST_P(ListingPattern, SelectsNames) {
  EXPECT_EQ(ListAll(Folder() + GetParam().pattern, kAttrFilesOnly), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListingPattern,
    testing::Values(PatternCase{"StarDotStar", u"*.*", {u"a.txt", u"b.doc", u"linkfile.txt"}},
                    PatternCase{"Star", u"*", {u"a.txt", u"b.doc", u"linkfile.txt"}},
                    PatternCase{"ClosingSeparator", u"", {u"a.txt", u"b.doc", u"linkfile.txt"}},
                    PatternCase{"Extension", u"*.txt", {u"a.txt", u"linkfile.txt"}},
                    PatternCase{"WholeName", u"b.doc", {u"b.doc"}},
                    PatternCase{"NoMatch", u"*.png", {}}),
    test::CaseName());

// The walk asks for the attributes of each name right after the listing gave
// it; the answer must be the one a query on its own gives, and it must call a
// folder exactly what the listing treats as one.
TEST_F(ListingTree, AttributeQueryAgreesWithListing) {
  std::map<Text, int32_t> whileListed;
  for (Text name = Dir(Folder() + u"*.*", kAttrWithFolders); !name.empty(); name = Dir()) {
    whileListed[name] = GetFileAttributes(Folder() + name);
  }
  for (const auto& [name, word] : whileListed) {
    EXPECT_EQ(GetFileAttributes(Folder() + name), word) << ToUtf8(name);
    EXPECT_EQ(word & kAttrDirectory, name == u"sub" ? kAttrDirectory : 0) << ToUtf8(name);
  }

  for (const char* name : {"linkdir", "pipe.txt", "sock.txt", "dangling.txt", ".hidden.txt"}) {
    const int32_t word = GetFileAttributes(dir.TextOf(name));
    EXPECT_NE(word, -1) << name;
    EXPECT_EQ(word & kAttrDirectory, 0) << name;
  }
  EXPECT_EQ(GetFileAttributes(dir.TextOf("sub")), kAttrDirectory);
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub/"), kAttrDirectory);
  EXPECT_EQ(GetFileAttributes(dir.TextOf("nothing")), -1);
}

TEST_F(ListingTree, FirstCallEndsTheOpenListing) {
  EXPECT_FALSE(Dir(Folder() + u"*.*", kAttrFilesOnly).empty());
  EXPECT_EQ(Dir(Folder() + u"sub/", kAttrFilesOnly), u"inner.txt");
  // What the listing remembers of inner.txt answers for that path alone.
  EXPECT_EQ(GetFileAttributes(Folder() + u"inner.txt"), -1);
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub/inner.tx"), -1);
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub/inner.txt"), 0);
  EXPECT_EQ(Dir(), u"");
  EXPECT_THAT([] { Dir(); }, test::RaisesRunError(err::kInvalidCall));  // nothing open after the end
}

TEST(Listing, GivesNamesInNaturalOrderWithoutRegardToCase) {
  test::TempDir dir;
  for (const char* name : {"b.txt", "C.gif", "a.txt", "B.txt", "10.png", "2.png", "\xE4\xB8\xAD.txt",
                           "第10章.txt", "第2章.txt", "p10.jpg", "P9.jpg"}) {
    dir.Write(name, "");
  }
  std::vector<Text> names;
  for (Text name = Dir(dir.PathText() + u"/*.*", kAttrFilesOnly); !name.empty(); name = Dir()) {
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<Text>{u"2.png", u"10.png", u"a.txt", u"B.txt", u"b.txt", u"C.gif", u"P9.jpg",
                                      u"p10.jpg", u"中.txt", u"第2章.txt", u"第10章.txt"}));
}

TEST(Listing, EmptyFolderGivesNoName) {
  test::TempDir dir;
  EXPECT_EQ(Dir(dir.PathText() + u"/*.*", kAttrWithFolders), u"");
}

TEST(Listing, NamesThatAreNotUtf8ComeBackAsTheSameBytes) {
  test::TempDir dir;
  const std::string gbk = "\xb2\xe2\xca\xd4.txt";
  test::Touch(dir.Path() / gbk);
  const Text name = Dir(dir.PathText() + u"/*.*", kAttrFilesOnly);
  EXPECT_EQ(PathToNative(name), gbk);
  EXPECT_EQ(GetFileAttributes(dir.PathText() + u"/" + name), 0);
  EXPECT_EQ(Dir(), u"");
  EXPECT_EQ(GetFileAttributes(dir.PathText() + u"/" + name), 0);
}

struct FailureCase {
  const char* name;
  const char* folder;  // below the temporary folder
  int32_t number;
};

class ListingFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ListingFailure, RaisesRunError) {
  test::TempDir dir;
  test::Touch(dir.Path() / "file.txt");
  EXPECT_THAT([&] { Dir(dir.TextOf(GetParam().folder) + u"/*.*", kAttrWithFolders); },
              test::RaisesRunError(GetParam().number));
}

INSTANTIATE_TEST_SUITE_P(Table, ListingFailure,
                         testing::Values(FailureCase{"MissingFolder", "gone", err::kFileNotFound},
                                         FailureCase{"MissingParent", "gone/deeper", err::kPathNotFound},
                                         FailureCase{"FileAsFolder", "file.txt", err::kPathNotFound}),
                         test::CaseName());

TEST(Listing, UnreadableFolderRaisesPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test::TempDir dir;
  dir.MakeDir("locked");
  fs::permissions(dir.Path() / "locked", fs::perms::none);
  EXPECT_THAT([&] { Dir(dir.TextOf("locked") + u"/*.*", kAttrWithFolders); },
              test::RaisesRunError(err::kPermissionDenied));
}

// ---------------------------------------------------------------------------
// Links to files are followed only inside the chosen folder. The tree: a
// parent holding the chosen folder "in" and a folder "outside" with a secret.
// Hidden links (never listed themselves) are the middle steps of chains.

class LinkTree : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("outside/secret.txt", "secret");
    dir.Write("in/a.txt", "a");
    dir.Write("in/sub/b.txt", "b");
    fs::create_directory_symlink("../outside", dir.Path() / "in" / "outdir");
    fs::create_directory_symlink("sub", dir.Path() / "in" / "subdir");
    Link("../outside/secret.txt", ".out");
    Link("a.txt", ".in");
  }
  void Link(const char* target, const char* at) const { fs::create_symlink(target, dir.Path() / "in" / at); }
  Text In(const char* relative = "") const { return dir.TextOf(std::string("in/") + relative); }

  test::TempDir dir;
};

struct LinkCase {
  const char* name;
  const char* at;      // the link, below "in"
  const char* target;  // what it holds
  bool inside;
};

class LinkRule : public LinkTree, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkRule, IsListedWhenItStaysInsideAndNotedWhenItLeadsOut) {
  const LinkCase& c = GetParam();
  Link(c.target, c.at);
  EXPECT_EQ(LinkStaysInside(In(), In(c.at)), c.inside);

  // Listed in the folder it stands in, the chosen folder being the root.
  const fs::path at(c.at);
  const Text folder = at.has_parent_path() ? In(at.parent_path().c_str()) + u"/" : In();
  const Text name = NativeToPath(at.filename().native());
  TakePassedOverLinks();
  const std::vector<Text> names = ListAll(folder, kAttrFilesOnly, In());
  EXPECT_EQ(std::count(names.begin(), names.end(), name), c.inside ? 1 : 0);
  EXPECT_EQ(TakePassedOverLinks(), c.inside ? std::vector<Text>{} : std::vector<Text>{folder + name});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkRule,
    testing::Values(LinkCase{"ToAFileOutside", "x.txt", "../outside/secret.txt", false},
                    LinkCase{"AbsoluteToAFileOutside", "x.png", "/etc/passwd", false},
                    LinkCase{"ToAFileInside", "x.txt", "a.txt", true},
                    LinkCase{"FromASubfolderIntoTheFolder", "sub/x.txt", "../a.txt", true},
                    LinkCase{"ChainEndingOutside", "x.txt", ".out", false},
                    LinkCase{"ChainEndingInside", "x.txt", ".in", true},
                    LinkCase{"ThroughALinkedFolderInside", "x.txt", "subdir/b.txt", true},
                    LinkCase{"ThroughALinkedFolderOutside", "x.txt", "outdir/secret.txt", false},
                    LinkCase{"OutAndBackIn", "x.txt", "../in/a.txt", true}),
    test::CaseName());

// Without a root the folder listed is the root: a link from a subfolder to
// its parent's file leads out of it.
TEST_F(LinkTree, TheFolderListedIsTheDefaultRoot) {
  Link("../a.txt", "sub/up.txt");
  EXPECT_EQ(ListAll(In("sub") + u"/", kAttrFilesOnly), (std::vector<Text>{u"b.txt"}));
  EXPECT_EQ(ListAll(In("sub") + u"/", kAttrFilesOnly, In()), (std::vector<Text>{u"b.txt", u"up.txt"}));
}

}  // namespace
}  // namespace quill
