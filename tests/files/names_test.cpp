/*
 * Checks how the four name helpers split a path, using a table whose "/" becomes the system's
 * separator. It then checks where texts too long for a 16-bit count raise overflow, and that
 * fileExist answers false instead of raising.
 */
#include "files/names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/case_name.h"

#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

// The fields after path are the expected results of TriperSuffix, TriperName, GetName and
// GetNameWithSuffix, in that order.
struct NameCase {
  const char* name;
  Text path;
  Text suffix;
  Text withoutSuffix;
  Text title;
  Text nameWithSuffix;
};

class NameHelpers : public testing::TestWithParam<NameCase> {};

// The table writes "/" for the separator of the system.
Text Native(Text path) {
  // This is applied to the expected values as well as to the path, so every row holds on a system
  // whose separator is not "/".
  std::replace(path.begin(), path.end(), u'/', kSep);
  return path;
}

TEST_P(NameHelpers, DeriveEveryName) {
  const NameCase& c = GetParam();
  const Text path = Native(c.path);
  EXPECT_EQ(TriperSuffix(path), Native(c.suffix));
  EXPECT_EQ(TriperName(path), Native(c.withoutSuffix));
  EXPECT_EQ(GetName(path), Native(c.title));
  EXPECT_EQ(GetNameWithSuffix(path), Native(c.nameWithSuffix));
}

// The suffix comes from the last dot of the whole path, even one in a folder name: DotOnlyInFolder
// gives "dir/readme" and "C:/my". A path that ends in a separator comes back whole from both
// helpers. GetName drops only one closing separator, so "/a/b//" gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, NameHelpers,
    testing::Values(
        NameCase{"Plain", u"C:/dir/name.txt", u"txt", u"C:/dir/name", u"name", u"name.txt"},
        NameCase{"CaseKept", u"C:/dir/Photo.JPG", u"JPG", u"C:/dir/Photo", u"Photo", u"Photo.JPG"},
        NameCase{"TwoDots", u"C:/dir/archive.tar.gz", u"gz", u"C:/dir/archive.tar", u"archive.tar",
                 u"archive.tar.gz"},
        NameCase{"NoDot", u"C:/dir/name", u"", u"C:/dir/name", u"name", u"name"},
        NameCase{"EndsInDot", u"C:/dir/name.", u"", u"C:/dir/name", u"name", u"name."},
        NameCase{"OnlyDotFirst", u"C:/dir/.txt", u"txt", u"C:/dir/", u"", u".txt"},
        NameCase{"DotInFolder", u"C:/my.dir/pic.png", u"png", u"C:/my.dir/pic", u"pic", u"pic.png"},
        NameCase{"DotOnlyInFolder", u"C:/my.dir/readme", u"dir/readme", u"C:/my", u"readme", u"readme"},
        NameCase{"ClosingSeparator", u"C:/dir/", u"C:/dir/", u"C:/dir/", u"dir", u"dir"},
        NameCase{"ClosingSeparatorDottedFolder", u"C:/my.dir/", u"C:/my.dir/", u"C:/my.dir/", u"my", u"my.dir"},
        NameCase{"Root", u"C:/", u"C:/", u"C:/", u"C:", u"C:"},
        NameCase{"BareName", u"name.txt", u"txt", u"name", u"name", u"name.txt"},
        NameCase{"TwoDotsAlone", u"..", u"", u".", u".", u".."},
        NameCase{"SeparatorAlone", u"/", u"/", u"/", u"", u""},
        NameCase{"Empty", u"", u"", u"", u"", u""},
        NameCase{"TwoClosingSeparators", u"/a/b//", u"/a/b//", u"/a/b//", u"", u""}),
    test::CaseName());

using test::ErrorOf;

// 32767 is the most a signed 16-bit count holds. GetName fails one character past it. TriperName
// passes at exactly 32767 characters (32765 letters plus ".b").
TEST(NameHelpersLimits, TextsBeyond16BitsOverflow) {
  const Text longest(32767, u'a');
  EXPECT_EQ(ErrorOf([&] { TriperSuffix(longest); }), 0);
  EXPECT_EQ(ErrorOf([&] { GetName(longest + u"b"); }), err::kOverflow);
  // The step counter of TriperName runs one past a dot-less text.
  EXPECT_EQ(ErrorOf([&] { TriperName(longest); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([&] { TriperName(Text(32765, u'a') + u".b"); }), 0);
}

// A missing file, a missing folder, an empty path and a 40000-character path all give false, not a
// run error.
TEST(FileExist, TellsWithoutEverRaising) {
  test::TempDir dir;
  dir.Write("page.html", "x");
  EXPECT_TRUE(fileExist(dir.TextOf("page.html")));
  EXPECT_FALSE(fileExist(dir.TextOf("missing.html")));
  EXPECT_FALSE(fileExist(dir.TextOf("nofolder/page.html")));
  EXPECT_FALSE(fileExist(u""));
  EXPECT_FALSE(fileExist(Text(40000, u'x')));
}

}  // namespace
}  // namespace quill
