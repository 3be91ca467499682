#pragma once
// A folder of the fuzz target's own for the files it writes, and paths as the
// tool's text, for the targets that write pages.

#include <filesystem>
#include <random>
#include <string>

#include "platform/text.h"

namespace quill::fuzz {

namespace fs = std::filesystem;

// The folder of this process's own for target `name`, made at its first use
// and removed at the process's end.
inline const fs::path& TheFolder(const std::string& name) {
  struct Folder {
    fs::path path;
    explicit Folder(const std::string& target)
        : path(fs::temp_directory_path() /
               ("quillmere-" + target + "-fuzz-" + std::to_string(std::random_device{}()))) {
      fs::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Folder folder(name);
  return folder.path;
}

// A path as the tool's text: a Windows path's UTF-16 units as they are, a
// POSIX path's bytes as NativeToPath carries them.
template <class Char>
Text AsText(const std::basic_string<Char>& native) {
  if constexpr (sizeof(Char) == sizeof(char16_t)) {
    return Text(native.begin(), native.end());
  } else {
    return NativeToPath(native);
  }
}

}  // namespace quill::fuzz
