/*
 * Makes a per-test folder under the system's temporary folder, with helpers that take UTF-8 paths
 * relative to it. The destructor gives the owner back its rights on the folder and removes the
 * whole tree, ignoring errors so it never throws. Free functions convert between UTF-8, native
 * paths and the tool's text.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quill::test {

TempDir::TempDir() {
  // A name nobody else has: create_directory reports whether it made it.
  static std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 tries; a name already taken gives false and another try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("quillmere-test-" + std::to_string(random() % 1'000'000'000'000ULL));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.make_preferred();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

Text TempDir::PathText() const { return TextOfPath(path_); }

Text TempDir::TextOf(std::string_view relative) const { return TextOfPath(path_ / Utf8Path(relative)); }

void TempDir::Write(std::string_view relative, std::string_view bytes) const {
  const auto file = path_ / Utf8Path(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string TempDir::Read(std::string_view relative) const { return ReadBytes(path_ / Utf8Path(relative)); }

bool TempDir::Exists(std::string_view relative) const {
  std::error_code ignored;
  // symlink_status makes a link count as existing even when its target is missing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / Utf8Path(relative), ignored));
}

void TempDir::MakeDir(std::string_view relative) const {
  std::filesystem::create_directories(path_ / Utf8Path(relative));
}

std::filesystem::path Utf8Path(std::string_view utf8) {
  // A u8string makes the path read the bytes as UTF-8, not in the narrow native encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace {

// Windows keeps a path as UTF-16 units, POSIX systems as bytes.
template <class Char>
Text FromNative(const std::basic_string<Char>& native) {
  if constexpr (sizeof(Char) == sizeof(char16_t)) {
    return Text(native.begin(), native.end());
  } else {
    return NativeToPath(native);
  }
}

}  // namespace

// make_preferred turns every separator into the system's own.
Text TextOfPath(std::filesystem::path path) { return FromNative(path.make_preferred().native()); }

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // Copies the whole file through its buffer.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quill::test
