/*
 * Runs FindFiles with the pattern "*.*" over temporary trees and reads the results back from the
 * shared RunState. The checks cover which entries it keeps, their order, how the file list grows
 * and is trimmed, and how the walk stops, fails or reports finding nothing. A RecordingHost counts
 * pumps, records statuses and can set bStop at a chosen pump.
 */
#include "files/walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// This is the single status posted by a walk that kept no file.
const Text kNothingFound = u"没有找到可转换的文本和图片文件！";

class Walk : public testing::Test {
 protected:
  Text Start() const { return dir.PathText() + kSep; }
  void Run() { FindFiles(state, host, Start(), u"*.*"); }

  // The collected paths below the start folder, sorted.
  std::set<std::string> Collected() const {
    std::set<std::string> relative;
    for (const Text& path : state.sFiles) {
      EXPECT_EQ(path.substr(0, Start().size()), Start());
      relative.insert(ToUtf8(path.substr(Start().size())));
    }
    return relative;
  }

  void TouchAll(const std::string& folder, int count, const std::string& suffix) const {
    dir.MakeDir(folder);
    for (int i = 0; i < count; ++i) test::Touch(dir.Path() / folder / ("f" + std::to_string(i) + suffix));
  }

  // Sets bStop inside the given pump, as a click on Stop would.
  void StopAtPump(int pump) {
    // The host numbers its pumps across runs, so a second Run on the same fixture must add the
    // pumps of the first run.
    host.onPump = [this, pump](int n) {
      if (n == pump) state.bStop = kTrue;
    };
  }

  test::TempDir dir;
  RunState state;
  // This is declared after state because it is built from it, and members are initialized in
  // declaration order.
  test::RecordingHost host{state};
};

TEST_F(Walk, CollectsLevelByLevel) {
  for (const char* file : {"top.txt", "skip.doc", "A/a.gif", "A/deep/d.png", "B/b.bmp", "B/deep/deeper/e.jpeg"}) {
    dir.Write(file, "");
  }
  dir.MakeDir("C");
  // This leftover entry shows that a run replaces the list rather than adding to it.
  state.sFiles = {u"from an earlier run"};

  Run();

  EXPECT_EQ(Collected(),
            (std::set<std::string>{"top.txt", "A/a.gif", "B/b.bmp", "A/deep/d.png", "B/deep/deeper/e.jpeg"}));
  std::vector<long> depths;
  for (const Text& path : state.sFiles) depths.push_back(std::count(path.begin(), path.end(), kSep));
  // Path depth never falls along the list, so every file of one level is kept before any file
  // deeper down.
  EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
  // Five files were kept, so iFiles ends at 4. A finished walk leaves it one below the count; a
  // stopped or failed walk leaves it at the count stored so far.
  EXPECT_EQ(state.iFiles, 4);
  EXPECT_EQ(state.bStop, kFalse);
  EXPECT_TRUE(host.statuses.empty());
  // One pump per visible entry: "." and ".." are neither pumped for nor queued.
  EXPECT_EQ(host.pumps, 12);
}

TEST_F(Walk, KindIsTheLowerCasedExtensionOfAFile) {
  for (const char* file : {"Photo.JPG", "NOTE.Txt", "x.Jpe", "pic.jpeg", "noext", "name.", "readme.doc",
                           "x.jpg/inner.png", "txt/plain"}) {
    dir.Write(file, "");
  }
  Run();
  // Only these kinds are kept, whatever their case. A folder named like one, such as x.jpg, is
  // walked into rather than kept.
  EXPECT_EQ(Collected(), (std::set<std::string>{"Photo.JPG", "NOTE.Txt", "x.Jpe", "pic.jpeg", "x.jpg/inner.png"}));
}

TEST_F(Walk, LeavesOutHiddenEntriesPipesAndLinkedFolders) {
  const fs::path& root = dir.Path();
  for (const char* file : {"a.txt", ".hidden.txt", ".txt", ".secret/b.txt", "sub/c.txt"}) dir.Write(file, "");
  test::MakePipe(root / "pipe.txt");
  fs::create_symlink("a.txt", root / "linked.gif");
  fs::create_symlink("gone.txt", root / "dangling.txt");
  fs::create_symlink("..", root / "sub" / "up");  // a cycle
  fs::create_symlink("sub", root / "again");

  Run();

  EXPECT_EQ(Collected(), (std::set<std::string>{"a.txt", "linked.gif", "sub/c.txt"}));
  // Hidden entries, the pipe, and links to folders or to nothing are not even pumped. A link to a
  // file counts as that file.
  EXPECT_EQ(host.pumps, 4);  // a.txt, linked.gif, sub, sub/c.txt
}

TEST_F(Walk, ReturnsAtOnceWhenStopIsSeenAfterAPump) {
  TouchAll(".", 5, ".txt");
  StopAtPump(3);

  Run();

  // Stop is seen right after the third pump, before that entry is stored, so two paths are stored.
  EXPECT_EQ(host.pumps, 3);
  EXPECT_EQ(state.iFiles, 2);
  EXPECT_EQ(state.sFiles.size(), 1001u);  // not trimmed
  EXPECT_EQ(state.bStop, kTrue);
  EXPECT_TRUE(host.statuses.empty());
}

TEST_F(Walk, ThousandAndSecondFileGrowsBothListsOnce) {
  TouchAll(".", 1002, ".txt");
  dir.Write("z/z.doc", "");

  Run();
  EXPECT_EQ(state.sFiles.size(), 1002u);
  EXPECT_EQ(state.iFiles, 1001);
  // The first 1001 slots hold 1001 files. The 1002nd file grows the list once, and the finished
  // walk trims it to the files kept.
  EXPECT_EQ(std::set<Text>(state.sFiles.begin(), state.sFiles.end()).size(), 1002u);

  // Stopped at z.doc, the first entry after the start folder's 1,003, the
  // list shows the places it has before the trim.
  state.bStop = kFalse;
  StopAtPump(host.pumps + 1004);
  Run();
  // A stopped walk skips the trim, so the 100 added slots remain: 1001 + 100 = 1101.
  EXPECT_EQ(state.sFiles.size(), 1101u);
  EXPECT_EQ(state.iFiles, 1002);
}

TEST_F(Walk, ThousandAndFirstFolderGrowsBothListsOnce) {
  for (int i = 0; i < 1001; ++i) TouchAll("d" + std::to_string(i), 1, ".doc");
  dir.Write("one.txt", "");

  Run();
  EXPECT_EQ(state.sFiles, std::vector<Text>{Start() + u"one.txt"});
  EXPECT_EQ(state.iFiles, 0);
  // There are 1001 folders plus one.txt at the top, then one entry in each folder: 1002 + 1001 =
  // 2003.
  EXPECT_EQ(host.pumps, 2003);

  // Stopped at the first subfolder's entry, after all 1,001 were queued.
  state.bStop = kFalse;
  StopAtPump(host.pumps + 1003);
  Run();
  // Queuing the 1001st folder also grew the file list to 1101 slots, though one.txt was the only
  // file stored.
  EXPECT_EQ(state.sFiles.size(), 1101u);
  EXPECT_EQ(state.iFiles, 1);
}

struct NoneFoundCase {
  const char* name;
  std::vector<const char*> files;
};

class WalkNoneFound : public Walk, public testing::WithParamInterface<NoneFoundCase> {};

TEST_P(WalkNoneFound, SetsStatusAndStop) {
  for (const char* file : GetParam().files) dir.Write(file, "");
  Run();
  EXPECT_EQ(host.statuses, std::vector<Text>{kNothingFound});
  EXPECT_EQ(state.bStop, kTrue);
  EXPECT_EQ(state.iFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, WalkNoneFound,
                         testing::Values(NoneFoundCase{"EmptyFolder", {}},
                                         NoneFoundCase{"NothingConvertible",
                                                       {"a.doc", "sub/b.html", "sub/noext", ".hidden.txt"}}),
                         test::CaseName());

TEST_F(Walk, ThirtyTwoThousandSevenHundredSixtyEighthFileOverflows) {
  TouchAll(".", 32768, ".txt");
  // There is no status and no stop here, unlike a walk that found nothing. The 32767 files stored
  // before the raise remain.
  EXPECT_THAT([&] { Run(); }, test::RaisesRunError(err::kOverflow));
  EXPECT_EQ(state.iFiles, 32767);
  EXPECT_FALSE(state.sFiles[32766].empty());
  EXPECT_EQ(state.bStop, kFalse);
  EXPECT_TRUE(host.statuses.empty());
}

struct MissingCase {
  const char* name;
  const char* folder;
  int32_t number;
};

class WalkMissingStart : public Walk, public testing::WithParamInterface<MissingCase> {};

TEST_P(WalkMissingStart, PassesTheListingErrorOn) {
  // The listing's numbers pass through unchanged.
  EXPECT_THAT([&] { FindFiles(state, host, dir.TextOf(GetParam().folder) + kSep, u"*.*"); },
              test::RaisesRunError(GetParam().number));
  EXPECT_EQ(state.iFiles, 0);
  EXPECT_TRUE(host.statuses.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WalkMissingStart,
                         testing::Values(MissingCase{"MissingFolder", "gone", err::kFileNotFound},
                                         MissingCase{"MissingParent", "gone/deeper", err::kPathNotFound}),
                         test::CaseName());

TEST_F(Walk, UnreadableSubfolderEndsTheWalkWithWhatWasStored) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  dir.Write("a.txt", "");
  dir.Write("locked/b.txt", "");
  fs::permissions(dir.Path() / "locked", fs::perms::none);
  // The top level is read first, so a.txt is stored before the locked folder raises.
  EXPECT_THAT([&] { Run(); }, test::RaisesRunError(err::kPermissionDenied));
  EXPECT_EQ(state.iFiles, 1);
  EXPECT_EQ(state.sFiles[0], Start() + u"a.txt");
}

}  // namespace
}  // namespace quill
