#pragma once
// The console program run as a user runs it, on a temporary folder, with the
// paths it is given and reports as it writes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace quill::test {

using Result = ProcessResult;

class CliProcess : public Process {
 public:
  explicit CliProcess(const std::vector<std::string>& args, CtrlC ctrlC = CtrlC::NotPressed)
      : Process(QUILL_CLI_PATH, args, ctrlC) {}
};

inline Result RunCli(const std::vector<std::string>& args) { return CliProcess(args).Finish(); }

// A text long enough that it is still being read and composed when Ctrl-C
// comes: the first Ctrl-C is noticed at the first line, so a second one sent
// while the text is read finds the program still busy.
inline void WriteLongText(const TempDir& dir) {
  std::string text;
  for (int i = 0; i < 8'000'000; ++i) text += "ab\r\n";
  dir.Write("long.txt", text);
}

class CliTest : public testing::Test {
 protected:
  std::string Folder() const { return PathBytes(dir.Path()); }
  // `relative` (UTF-8, "/" between folders) below the folder.
  std::string PathOf(const char* relative) const { return PathBytes(dir.Path() / Utf8Path(relative)); }
  TempDir dir;
};

}  // namespace quill::test
