#pragma once
// Bad folders given to the console program as a user gives them: a real
// process on a real tree, with a time limit. Each tree lies in a folder of
// its own inside a parent, so that links can point out of it and the parent
// shows anything written there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "picture/picture_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quill::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The name of the folder each tree is made in, as hostile as the system
// lets a name be: an option's letters, a shell expansion, and on POSIX
// systems quotes and a byte that is not UTF-8 (hostile_posix_test.cpp,
// hostile_windows_test.cpp).
std::string HostileFolderName();

inline const std::string kDone = "已经干完！\n";

inline std::vector<std::string> Printables(std::vector<std::string> paths) {
  for (auto& p : paths) p = Printable(p);
  return paths;
}

class HostileTest : public testing::Test {
 protected:
  // The folder's own name is hostile too (see HostileFolderName).
  HostileTest() : folder_(parent_.Path() / Utf8Path(HostileFolderName())) { fs::create_directory(folder_); }
  // Some trees are deeper than the system's path limit.
  ~HostileTest() override { RemoveContents(parent_.Path()); }

  // `relative` (UTF-8, or the name's bytes on POSIX systems) below the folder.
  fs::path In(const std::string& relative) const { return folder_ / Utf8Path(relative); }
  void Write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(In(relative).parent_path());
    std::ofstream out(In(relative), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out) << Printable(relative);
  }
  std::string Read(const std::string& relative) const { return ReadBytes(In(relative)); }
  const fs::path& Folder() const { return folder_; }
  std::string FolderPath() const { return PathBytes(folder_); }

  // Runs the program on the folder with `options`, the folder after "--",
  // and takes what the parent holds before and after. With a memory limit
  // (KiB of address space) it runs under it.
  ProcessResult Convert(std::vector<std::string> options, std::chrono::milliseconds limit = 120s,
                              std::optional<unsigned long> memoryKiB = std::nullopt) {
    before_ = TakeSnapshot(parent_.Path());
    options.push_back("--");
    options.push_back(FolderPath());
    std::string program = QUILL_CLI_PATH;
    if (memoryKiB) {
      options.insert(options.begin(), {"-c", "ulimit -v " + std::to_string(*memoryKiB) + " && exec \"$0\" \"$@\"",
                                       QUILL_CLI_PATH});
      program = "/bin/sh";
    }
    const ProcessResult r = RunProcess(program, options, limit);
    EXPECT_FALSE(r.timedOut) << "still running after " << limit.count() << " ms:\n" << r.err;
    after_ = TakeSnapshot(parent_.Path());
    return r;
  }

  // Nothing in the parent is new, gone or changed but these pages of the
  // folder (new, or replaced).
  void ExpectOnlyPages(std::vector<std::string> pages) const {
    const std::string prefix = PathBytes(folder_.filename()) + "/";
    for (auto& p : pages) p = prefix + p;
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(Printables(ChangedPaths(before_, after_)), Printables(pages));
  }

  // The run-time error the program reports, and its exit status; `file` is
  // the one being converted, if any.
  void ExpectRunError(const ProcessResult& r, int number, const std::string& description,
                      const std::string& file = "") const {
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("【警告！】" + description + " 错误 " + std::to_string(number) + "\n"), std::string::npos)
        << r.err;
    if (!file.empty()) {
      EXPECT_NE(r.err.find("（正在转换的文件：" + PathBytes(In(file)) + "）\n"), std::string::npos) << r.err;
    }
  }

  void ExpectDone(const ProcessResult& r) const {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.ends_with(kDone)) << r.err;
  }

  const fs::path& Parent() const { return parent_.Path(); }

 private:
  TempDir parent_;
  fs::path folder_;
  TreeSnapshot before_, after_;
};

inline const std::string kPng = Png(16, 32, 8, 6);

struct EncodingCase {
  const char* name;
  const char* option;
};

// Something at the page's path that is not a page of its own: `place` puts
// it at `page` (the text is `text`, `parent` lies outside the folder), and
// says false when this process may not make it.
struct InTheWayCase {
  const char* name;
  bool (*place)(const fs::path& page, const fs::path& text, const fs::path& parent);
  bool asked;  // the system reports something at the page's path
};

class PageInTheWayTest : public HostileTest,
                         public testing::WithParamInterface<std::tuple<InTheWayCase, EncodingCase>> {};

inline std::string InTheWayName(const testing::TestParamInfo<std::tuple<InTheWayCase, EncodingCase>>& row) {
  return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
}

inline const std::vector<EncodingCase> kEncodings{{"Gb2312", "gb2312"}, {"Utf8", "utf-8"}};

// A name as the system allows it: the page is named after the same bytes,
// and its title is the name shown as well as UTF-8 can.
struct NameCase {
  const char* name;
  std::string file;
  std::string page;
  std::string title;  // in the UTF-8 page
};

class NameTest : public HostileTest, public testing::WithParamInterface<NameCase> {};

// Texts in the folder and in each of a number of subfolders.
struct CountCase {
  const char* name;
  bool flat;
  int inFolder;
  int subfolders;
  int perSubfolder;
};

class TooManyTextsTest : public HostileTest, public testing::WithParamInterface<CountCase> {};

}  // namespace quill::test
