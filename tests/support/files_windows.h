#pragma once
// Windows only: what the Windows tests do to files with the system's own
// calls, beyond what the standard library offers.

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace quill::test {

// `path` made whole in the "\\?\" form, in which the calls take paths longer
// than 260 characters.
inline std::wstring LongPath(const std::filesystem::path& path) {
  return L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
}

// Makes every folder of `path` that is missing, however long the path.
inline void MakeFolders(const std::filesystem::path& path) {
  if (path.has_parent_path() && path.parent_path() != path) {
    const DWORD above = ::GetFileAttributesW(LongPath(path.parent_path()).c_str());
    if (above == INVALID_FILE_ATTRIBUTES) MakeFolders(path.parent_path());
  }
  if (!::CreateDirectoryW(LongPath(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    throw std::runtime_error("CreateDirectoryW " + PathBytes(path));
  }
}

// Writes `bytes` to a new or emptied file at `path`, however long the path.
inline void WriteLong(const std::filesystem::path& path, const std::string& bytes) {
  const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  const bool written = file != INVALID_HANDLE_VALUE &&
                       ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                       put == bytes.size();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!written) throw std::runtime_error("cannot write " + PathBytes(path));
}

// The whole file at `path`, however long the path.
inline std::string ReadLong(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + PathBytes(path));
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(file);
  return bytes;
}

// Sets the attribute word of `path` (FILE_ATTRIBUTE_READONLY, _HIDDEN, ...).
inline void SetAttributes(const std::filesystem::path& path, DWORD attributes) {
  if (!::SetFileAttributesW(LongPath(path).c_str(), attributes)) {
    throw std::runtime_error("SetFileAttributesW " + PathBytes(path));
  }
}

// A file held open by another program that shares it with no one, as an
// editor or a viewer may hold it, until this object goes.
class HeldFile {
 public:
  explicit HeldFile(const std::filesystem::path& path)
      : handle_(::CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + PathBytes(path));
  }
  ~HeldFile() { ::CloseHandle(handle_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace quill::test
