// The listing over what only POSIX systems have: pipes, sockets and
// symbolic links beside the files, names that are not UTF-8, folders the
// user may not read, and links that lead out of the chosen folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/listing.h"
#include "listing_tree.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tree.h"
#include "tree_posix.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::ListAll;

// The listing tree with an entry of every other kind the listing tells apart.
class SpecialEntries : public test::ListingTree {
 protected:
  void SetUp() override {
    ListingTree::SetUp();
    const fs::path& root = dir.Path();
    test::MakePipe(root / "pipe.txt");
    test::MakeSocket(root / "sock.txt");
    fs::create_symlink("a.txt", root / "linkfile.txt");
    fs::create_symlink("sub", root / "linkdir");
    fs::create_symlink("missing", root / "dangling.txt");
  }
};

TEST_F(SpecialEntries, FilesOnlyGivesRegularFilesAndLinksToThem) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrFilesOnly), (std::vector<Text>{u"a.txt", u"b.doc", u"linkfile.txt"}));
}

TEST_F(SpecialEntries, WithFoldersAddsRealFoldersOnly) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrWithFolders),
            (std::vector<Text>{u"a.txt", u"b.doc", u"linkfile.txt", u"sub"}));
}

TEST_F(SpecialEntries, APatternMatchesALinkByItsOwnName) {
  EXPECT_EQ(ListAll(Folder() + u"*.txt", kAttrFilesOnly), (std::vector<Text>{u"a.txt", u"linkfile.txt"}));
  EXPECT_EQ(ListAll(Folder() + u"link*", kAttrWithFolders), (std::vector<Text>{u"linkfile.txt"}));
}

TEST_F(SpecialEntries, AttributeQueryAgreesWithListing) {
  ExpectQueriesAgreeWithListing();
  for (const char* name : {"linkdir", "pipe.txt", "sock.txt", "dangling.txt"}) {
    const int32_t word = GetFileAttributes(dir.TextOf(name));
    EXPECT_NE(word, -1) << name;
    EXPECT_EQ(word & kAttrDirectory, 0) << name;
  }
}

// Where names differ in case, names equal but for case fall back to the
// order of their bytes.
TEST(Listing, NamesThatDifferOnlyInCaseComeInTheOrderOfTheirBytes) {
  EXPECT_EQ(test::ListedInOrder({"b.txt", "C.gif", "a.txt", "B.txt"}),
            (std::vector<Text>{u"a.txt", u"B.txt", u"b.txt", u"C.gif"}));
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
