#pragma once
// A folder holding the entries every system has, for tests about which names
// a listing gives: files, a folder, and names that begin with ".".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <vector>

#include "files/listing.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace quill::test {

// Every name of a listing, sorted as plain text, for tests about which names come.
inline std::vector<Text> ListAll(TextView pathWithPattern, int32_t mask, TextView root = {}) {
  std::vector<Text> names;
  for (Text name = Dir(pathWithPattern, mask, root); !name.empty(); name = Dir()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The names a listing of a new folder holding empty files named `files`
// gives, in the order it gives them.
inline std::vector<Text> ListedInOrder(std::initializer_list<const char*> files) {
  TempDir dir;
  for (const char* name : files) dir.Write(name, "");
  std::vector<Text> names;
  for (Text name = Dir(dir.PathText() + kSep + u"*.*", kAttrFilesOnly); !name.empty(); name = Dir()) {
    names.push_back(name);
  }
  return names;
}

class ListingTree : public testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path& root = dir.Path();
    Touch(root / "a.txt");
    Touch(root / "b.doc");
    dir.MakeDir("sub");
    Touch(root / "sub" / "inner.txt");
    Touch(root / ".hidden.txt");
    dir.MakeDir(".hiddendir");
  }

  Text Folder() const { return dir.PathText() + kSep; }

  // The attribute query for each name, right after the listing gave it,
  // agrees with a query on its own, and calls "sub" alone a folder.
  void ExpectQueriesAgreeWithListing() const {
    std::map<Text, int32_t> whileListed;
    for (Text name = Dir(Folder() + u"*.*", kAttrWithFolders); !name.empty(); name = Dir()) {
      whileListed[name] = GetFileAttributes(Folder() + name);
    }
    EXPECT_TRUE(whileListed.contains(u"sub"));
    for (const auto& [name, word] : whileListed) {
      EXPECT_EQ(GetFileAttributes(Folder() + name), word) << ToUtf8(name);
      EXPECT_EQ(word & kAttrDirectory, name == u"sub" ? kAttrDirectory : 0) << ToUtf8(name);
    }
  }

  TempDir dir;
};

}  // namespace quill::test
