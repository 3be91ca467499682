// The walk over what only POSIX systems have: pipes, symbolic links, and
// folders the user may not read; and a folder too full for Wine to fill in
// time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "files/collect.h"
#include "platform/run_error.h"
#include "tree.h"
#include "tree_posix.h"
#include "walk_fixture.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Walk;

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
  EXPECT_EQ(steps, 4);  // a.txt, linked.gif, sub, sub/c.txt
}

// All in one folder, for the walk and the flat listing alike. Linux only:
// Wine reads the whole folder for every new name it makes, so that making
// this many files in one folder takes it minutes.
TEST_F(Walk, ThirtyTwoThousandSevenHundredSixtyEighthFileOverflows) {
  TouchAll(".", 32768, ".txt");
  EXPECT_THAT([&] { Run(); }, test::RaisesRunError(err::kOverflow));
  EXPECT_THAT([&] { Run(false); }, test::RaisesRunError(err::kOverflow));
}

TEST_F(Walk, UnreadableSubfolderEndsTheWalkWithItsError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  dir.Write("a.txt", "");
  dir.Write("locked/b.txt", "");
  fs::permissions(dir.Path() / "locked", fs::perms::none);
  EXPECT_THAT([&] { Run(); }, test::RaisesRunError(err::kPermissionDenied));
}

}  // namespace
}  // namespace quill
