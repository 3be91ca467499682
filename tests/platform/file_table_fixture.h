#pragma once
// A file table of a test's own and a fresh folder for its files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace quill::test {

class FileTableTest : public testing::Test {
 protected:
  FileTable files;
  TempDir dir;
};

// The names in the test's folder, sorted: what a replacement leaves behind.
inline std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quill::test
