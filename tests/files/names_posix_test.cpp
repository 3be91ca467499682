// Names on POSIX systems, where "\" is an ordinary character of a name.

#include <gtest/gtest.h>

#include "files/names.h"

namespace quill {
namespace {

TEST(PosixNames, ABackslashIsAnOrdinaryCharacter) {
  const Text path = u"/d/a\\b.txt";
  EXPECT_EQ(TriperSuffix(path), u"txt");
  EXPECT_EQ(TriperName(path), u"/d/a\\b");
  EXPECT_EQ(GetName(path), u"a\\b");
  EXPECT_EQ(GetNameWithSuffix(path), u"a\\b.txt");
}

}  // namespace
}  // namespace quill
