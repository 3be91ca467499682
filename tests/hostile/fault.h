#pragma once
// A folder "in" inside a temporary folder for the console program to replace
// pages in while something goes wrong, and the pages it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "codec/encode.h"
#include "page/page.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace quill::test {

namespace fs = std::filesystem;

// `count` lines of ASCII text ending in CR LF, each different.
inline std::string Lines(int count, const std::string& word = "line") {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + " " + std::to_string(i) + " of a text that is long enough\r\n";
  return text;
}

// The page the program writes for the ASCII `text` of `title`.txt.
inline std::string PageOf(const std::string& title, const std::string& text, bool utf8) {
  const std::optional<Text> page = ComposeTextPage(utf8 ? u"utf-8" : u"gb2312", Text(title.begin(), title.end()),
                                                   Text(text.begin(), text.end()), [] { return true; });
  if (utf8) return std::string(EncodeUtf8Page(page.value()).View());
  return EncodeAnsiPage(page.value());
}

class FaultTest : public testing::Test {
 protected:
  FaultTest() : folder_(dir_.Path() / "in") { fs::create_directory(folder_); }

  fs::path In(const std::string& relative) const { return folder_ / Utf8Path(relative); }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(In(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out) << relative;
  }
  std::string Read(const std::string& relative) const { return ReadBytes(In(relative)); }
  const fs::path& Folder() const { return folder_; }

  std::vector<std::string> Args(std::vector<std::string> options) const {
    options.push_back("--");
    options.push_back(PathBytes(folder_));
    return options;
  }

  // big.txt, whose UTF-8 page of about 2 MB is to replace a former page: the
  // two pages, and the arguments of the run that replaces it.
  struct BigPage {
    std::string fresh;
    std::string old;
    std::vector<std::string> args;
  };
  BigPage WriteBigText() const {
    const std::string text = Lines(40000);
    Write("big.txt", text);
    return {PageOf("big", text, true), PageOf("big", Lines(30000, "old"), true), Args({"--yes", "-e", "utf-8"})};
  }

  // Every temporary file of the program anywhere in the folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      const std::string name = PathBytes(entry.path().filename());
      if (name.starts_with(".quillmere-")) found.push_back(name);
    }
    return found;
  }

 private:
  TempDir dir_;
  fs::path folder_;
};

}  // namespace quill::test
