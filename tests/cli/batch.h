#pragma once
// The console program run on a temporary folder as the last argument, and
// its JSON lines read back.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "picture/picture_fixtures.h"
#include "support/file_state.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill::test {

using Json = nlohmann::json;
using Result = ProcessResult;

inline Result RunCli(std::vector<std::string> args, const TempDir& dir) {
  args.push_back(PathBytes(dir.Path()));
  return RunProcess(QUILL_CLI_PATH, args);
}

// A GIF header of the given size: the probe needs nothing more.
inline std::string Gif(uint16_t width, uint16_t height) { return Gif(width, height, 0); }

// Sets a file's modification time to `seconds` and `nanoseconds` after the epoch.
inline void SetTime(const TempDir& dir, const std::string& relative, int64_t seconds, long nanoseconds = 0) {
  SetModified(dir.Path() / Utf8Path(relative), seconds, nanoseconds);
}

// A path the program reported, below `dir`, with "/" between folders on
// every system; on Windows it must have been reported with "\" alone.
inline std::string Below(const TempDir& dir, std::string path) {
  const std::string root = PathBytes(dir.Path());
  EXPECT_TRUE(path.starts_with(root)) << path;
  path.erase(0, root.size() + 1);
  if (kSep != u'/') {
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    std::replace(path.begin(), path.end(), static_cast<char>(kSep), '/');
  }
  return path;
}

// `text` with "@" for the folder and "/" for the separator, as the program
// writes it.
inline std::string WithFolder(std::string text, const TempDir& dir) {
  std::replace(text.begin(), text.end(), '/', static_cast<char>(kSep));
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, PathBytes(dir.Path()));
  return text;
}

// Every line of standard output as a JSON object; a line that does not parse
// fails the test.
inline std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
    }
  }
  EXPECT_EQ(start, out.size()) << "output does not end with a line break";
  return lines;
}

// The pages events, as "action relative-page" (relative to `dir`).
inline std::vector<std::string> Actions(const std::vector<Json>& lines, const TempDir& dir) {
  std::vector<std::string> actions;
  for (const Json& line : lines) {
    if (line["event"] != "page") continue;
    actions.push_back(line["action"].get<std::string>() + " " + Below(dir, line["page"].get<std::string>()));
  }
  return actions;
}

// --quiet and --silent on a folder holding a text, `broken` naming it when
// its page cannot be written (each system breaks a page its own way).
struct QuietCase {
  const char* name;
  std::vector<std::string> options;
  void (*setup)(const TempDir& dir);  // writes what the folder holds
  const char* broken;                  // the text whose page cannot be written, or none
  std::string err;                     // all of standard error, when no page is broken
  int code;
};

class QuietTest : public testing::TestWithParam<QuietCase> {};

inline void WriteText(const TempDir& dir) { dir.Write("a.txt", "text"); }

}  // namespace quill::test
