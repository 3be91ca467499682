#pragma once
// A fresh temporary folder for one test, removed with everything in it.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the tool's text, without a closing separator.
  Text PathText() const;
  // `relative` below the folder, as the tool's text.
  Text TextOf(std::string_view relative) const;

  // Writes `bytes` to `relative`, creating the folders on the way.
  void Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// A path written in UTF-8 (as the tests write them), on every system.
std::filesystem::path Utf8Path(std::string_view utf8);

// A path as the tool's text, with the system's own separators.
Text TextOfPath(std::filesystem::path path);

// Reads a whole file by its native path.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace quill::test
