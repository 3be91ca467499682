/*
 * Checks Dir and GetFileAttributes over the ListingTree folder. Dir with a pattern and attribute
 * mask opens a listing and gives its first name, and Dir() gives each next name. At the end Dir()
 * gives "" and closes the listing, and a further Dir() raises err::kInvalidCall. Names come in
 * natural order without regard to case.
 */
#include "files/listing.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "listing_tree.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace quill {
namespace {

using test::ListAll;
using test::ListingTree;

// The hidden .hidden.txt and the folder sub are both left out.
TEST_F(ListingTree, FilesOnlyGivesRegularFiles) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrFilesOnly), (std::vector<Text>{u"a.txt", u"b.doc"}));
}

TEST_F(ListingTree, WithFoldersAddsFolders) {
  EXPECT_EQ(ListAll(Folder() + u"*.*", kAttrWithFolders), (std::vector<Text>{u"a.txt", u"b.doc", u"sub"}));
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

// An empty pattern after the separator lists the same as "*".
INSTANTIATE_TEST_SUITE_P(
    Table, ListingPattern,
    testing::Values(PatternCase{"StarDotStar", u"*.*", {u"a.txt", u"b.doc"}},
                    PatternCase{"Star", u"*", {u"a.txt", u"b.doc"}},
                    PatternCase{"ClosingSeparator", u"", {u"a.txt", u"b.doc"}},
                    PatternCase{"Extension", u"*.txt", {u"a.txt"}},
                    PatternCase{"WholeName", u"b.doc", {u"b.doc"}},
                    PatternCase{"NoMatch", u"*.png", {}}),
    test::CaseName());

// The walk asks for the attributes of each name right after the listing gave
// it; the answer must be the one a query on its own gives, and it must call a
// folder exactly what the listing treats as one.
TEST_F(ListingTree, AttributeQueryAgreesWithListing) {
  ExpectQueriesAgreeWithListing();
  const int32_t hidden = GetFileAttributes(dir.TextOf(".hidden.txt"));
  EXPECT_NE(hidden, -1);
  EXPECT_EQ(hidden & kAttrDirectory, 0);
  // A folder's attribute word is exactly kAttrDirectory, with or without a closing separator, and
  // a missing name gives -1.
  EXPECT_EQ(GetFileAttributes(dir.TextOf("sub")), kAttrDirectory);
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub" + kSep), kAttrDirectory);
  EXPECT_EQ(GetFileAttributes(dir.TextOf("nothing")), -1);
}

// Opening a second listing ends the first, whose remaining names are never given.
TEST_F(ListingTree, FirstCallEndsTheOpenListing) {
  EXPECT_FALSE(Dir(Folder() + u"*.*", kAttrFilesOnly).empty());
  EXPECT_EQ(Dir(Folder() + u"sub" + kSep, kAttrFilesOnly), u"inner.txt");
  // What the listing remembers of inner.txt answers for that path alone.
  EXPECT_EQ(GetFileAttributes(Folder() + u"inner.txt"), -1);
  // A name one letter short is not mistaken for inner.txt.
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub" + kSep + u"inner.tx"), -1);
  EXPECT_EQ(GetFileAttributes(Folder() + u"sub" + kSep + u"inner.txt"), 0);
  EXPECT_EQ(Dir(), u"");
  // After the "" that ends the listing, nothing stays open for Dir() to continue.
  EXPECT_THAT([] { Dir(); }, test::RaisesRunError(err::kInvalidCall));  // nothing open after the end
}

// Digit runs compare by value, so 2.png precedes 10.png, 第2章 precedes 第10章, and P9 precedes p10
// despite case; ASCII names precede Chinese ones.
TEST(Listing, GivesNamesInNaturalOrderWithoutRegardToCase) {
  EXPECT_EQ(test::ListedInOrder({"b.txt", "C.gif", "a.txt", "10.png", "2.png", "\xE4\xB8\xAD.txt", "第10章.txt",
                                 "第2章.txt", "p10.jpg", "P9.jpg"}),
            (std::vector<Text>{u"2.png", u"10.png", u"a.txt", u"b.txt", u"C.gif", u"P9.jpg", u"p10.jpg", u"中.txt",
                               u"第2章.txt", u"第10章.txt"}));
}

TEST(Listing, EmptyFolderGivesNoName) {
  test::TempDir dir;
  // An empty folder gives "" on the first call.
  EXPECT_EQ(Dir(dir.PathText() + kSep + u"*.*", kAttrWithFolders), u"");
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
  EXPECT_THAT([&] { Dir(dir.TextOf(GetParam().folder) + kSep + u"*.*", kAttrWithFolders); },
              test::RaisesRunError(GetParam().number));
}

// A file used as a folder fails like a missing parent, err::kPathNotFound, while only a missing
// last folder gives err::kFileNotFound.
INSTANTIATE_TEST_SUITE_P(Table, ListingFailure,
                         testing::Values(FailureCase{"MissingFolder", "gone", err::kFileNotFound},
                                         FailureCase{"MissingParent", "gone/deeper", err::kPathNotFound},
                                         FailureCase{"FileAsFolder", "file.txt", err::kPathNotFound}),
                         test::CaseName());

}  // namespace
}  // namespace quill
