/*
 * Checks CollectFiles through the Walk fixture, whose Run fills files with relative paths and
 * counts a step per entry. The walk goes folder level by folder level, keeps files by lower-cased
 * extension, and in flat mode looks only at the starting folder's own files. A step that says stop
 * leaves files with no value at all, unlike an empty list. Past 32767 files the walk ends with
 * err::kOverflow, and a missing start folder passes on the listing error.
 */
#include "files/collect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/case_name.h"
#include "tree.h"
#include "walk_fixture.h"

namespace quill {
namespace {

using test::Walk;

// Steps: five entries at the top, two in A, one in A/deep, two in B, one in B/deep and one in
// B/deep/deeper make 12; the empty folder C adds none.
TEST_F(Walk, CollectsLevelByLevel) {
  for (const char* file : {"top.txt", "skip.doc", "A/a.gif", "A/deep/d.png", "B/b.bmp", "B/deep/deeper/e.jpeg"}) {
    dir.Write(file, "");
  }
  dir.MakeDir("C");

  Run();

  EXPECT_EQ(Collected(),
            (std::set<std::string>{"top.txt", "A/a.gif", "B/b.bmp", "A/deep/d.png", "B/deep/deeper/e.jpeg"}));
  std::vector<std::ptrdiff_t> depths;
  // A path's depth is its count of kSep, so a sorted list means no deeper file comes before a
  // shallower one.
  for (const Text& path : *files) depths.push_back(std::count(path.begin(), path.end(), kSep));
  EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
  EXPECT_EQ(files->size(), 5u);
  // One step per visible entry: "." and ".." are neither stepped for nor queued.
  EXPECT_EQ(steps, 12);

  // The flat listing takes the folder's own files, one step per file.
  steps = 0;
  // Flat mode steps only for top.txt and skip.doc, the two files at the top.
  Run(false);
  EXPECT_EQ(Collected(), std::set<std::string>{"top.txt"});
  EXPECT_EQ(steps, 2);
}

// "name." has an empty extension and "noext" none; folders named x.jpg or txt are never collected
// themselves, but inner.png inside x.jpg is.
TEST_F(Walk, KindIsTheLowerCasedExtensionOfAFile) {
  for (const char* file : {"Photo.JPG", "NOTE.Txt", "x.Jpe", "pic.jpeg", "noext", "name.", "readme.doc",
                           "x.jpg/inner.png", "txt/plain"}) {
    dir.Write(file, "");
  }
  Run();
  EXPECT_EQ(Collected(), (std::set<std::string>{"Photo.JPG", "NOTE.Txt", "x.Jpe", "pic.jpeg", "x.jpg/inner.png"}));
}

struct StopCase {
  const char* name;
  bool subfolders;
};

class WalkStop : public Walk, public testing::WithParamInterface<StopCase> {};

// The third step says stop, so no further step runs and files holds nothing, in walk and flat mode
// alike.
TEST_P(WalkStop, ReturnsNothingAtOnceWhenAStepSaysStop) {
  TouchAll(".", 5, ".txt");
  stopAtStep = 3;
  Run(GetParam().subfolders);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(files.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, WalkStop, testing::Values(StopCase{"Walk", true}, StopCase{"Flat", false}),
                         test::CaseName());

// The lists start with 1,001 places and grow together; growing loses nothing.
TEST_F(Walk, ThousandAndSecondFileAndThousandAndFirstFolderAllCollected) {
  // Steps: 1002 top files, then 1001 folders and their 1001 files, 3004 in all; the set check
  // shows that growing added no duplicates.
  TouchAll(".", 1002, ".txt");
  for (int i = 0; i < 1001; ++i) TouchAll("d" + std::to_string(i), 1, ".gif");
  Run();
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->size(), 2003u);
  EXPECT_EQ(std::set<Text>(files->begin(), files->end()).size(), 2003u);
  EXPECT_EQ(steps, 1002 + 1001 + 1001);
}

struct NoneFoundCase {
  const char* name;
  std::vector<const char*> files;
};

class WalkNoneFound : public Walk, public testing::WithParamInterface<NoneFoundCase> {};

// Finding nothing still gives a list, just an empty one.
TEST_P(WalkNoneFound, GivesAnEmptyList) {
  for (const char* file : GetParam().files) dir.Write(file, "");
  Run();
  ASSERT_TRUE(files.has_value());
  EXPECT_TRUE(files->empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WalkNoneFound,
                         testing::Values(NoneFoundCase{"EmptyFolder", {}},
                                         NoneFoundCase{"NothingConvertible",
                                                       {"a.doc", "sub/b.html", "sub/noext", ".hidden.txt"}}),
                         test::CaseName());

// The count runs on from folder to folder: one file more than it can hold,
// wherever it lies, ends the walk.
TEST_F(Walk, ThirtyTwoThousandSevenHundredSixtyEighthFileAcrossFoldersOverflows) {
  // 2047 at the top plus 15 folders of 2048 gives 32767, the most allowed; one more file, wherever
  // it lies, overflows.
  TouchAll(".", 2047, ".txt");
  for (int i = 0; i < 15; ++i) TouchAll("d" + std::to_string(i), 2048, ".gif");
  Run();
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->size(), 32767u);
  test::Touch(dir.Path() / "one-more.png");
  EXPECT_THAT([&] { Run(); }, test::RaisesRunError(err::kOverflow));
}

struct MissingCase {
  const char* name;
  const char* folder;
  int32_t number;
};

class WalkMissingStart : public Walk, public testing::WithParamInterface<MissingCase> {};

// The start folder ends with kSep; a missing folder gives err::kFileNotFound and a missing parent
// err::kPathNotFound, in both modes.
TEST_P(WalkMissingStart, PassesTheListingErrorOn) {
  for (const bool subfolders : {true, false}) {
    EXPECT_THAT([&] { CollectFiles(dir.TextOf(GetParam().folder) + kSep, subfolders, [] { return true; }); },
                test::RaisesRunError(GetParam().number));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WalkMissingStart,
                         testing::Values(MissingCase{"MissingFolder", "gone", err::kFileNotFound},
                                         MissingCase{"MissingParent", "gone/deeper", err::kPathNotFound}),
                         test::CaseName());

}  // namespace
}  // namespace quill
