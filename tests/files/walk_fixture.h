#pragma once
// A temporary folder to collect from, with the steps the collector takes
// counted and a stop answered at a chosen step.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/collect.h"
#include "support/temp_dir.h"
#include "tree.h"

namespace quill::test {

class Walk : public testing::Test {
 protected:
  Text Start() const { return dir.PathText() + kSep; }
  void Run(bool subfolders = true) {
    files = CollectFiles(Start(), subfolders, [this] {
      ++steps;
      return steps != stopAtStep;
    });
  }

  // The collected paths below the start folder, sorted, with "/" between
  // folders on every system.
  std::set<std::string> Collected() const {
    std::set<std::string> relative;
    EXPECT_TRUE(files.has_value());
    for (const Text& path : files.value_or(std::vector<Text>{})) {
      EXPECT_EQ(path.substr(0, Start().size()), Start());
      Text below = path.substr(Start().size());
      if (kSep != u'/') {
        EXPECT_EQ(below.find(u'/'), Text::npos) << ToUtf8(path);
        std::replace(below.begin(), below.end(), kSep, u'/');
      }
      relative.insert(ToUtf8(below));
    }
    return relative;
  }

  void TouchAll(const std::string& folder, int count, const std::string& suffix) const {
    dir.MakeDir(folder);
    for (int i = 0; i < count; ++i) Touch(dir.Path() / folder / ("f" + std::to_string(i) + suffix));
  }

  TempDir dir;
  std::optional<std::vector<Text>> files;
  int steps = 0;
  int stopAtStep = 0;  // the step that answers stop; 0 for none
};

}  // namespace quill::test
