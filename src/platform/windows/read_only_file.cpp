#include "platform/read_only_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/system_error.h"
#include "platform/windows/wide_path.h"

namespace quill {
namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(TextView path) : path_(path), handle_(-1) {
  const std::wstring wide = WidePath(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder is nothing that can be read (75), as on POSIX systems.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Raise(err::kPathFileAccess);
    }
    throw Win32ToRunError(error, path);
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    handle_ = -1;
    Raise(err::kPathFileAccess);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(Handle(handle_));
}

size_t ReadOnlyFile::ReadOnce(int64_t offset, std::span<uint8_t> out) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!::ReadFile(Handle(handle_), out.data(), static_cast<DWORD>(std::min<size_t>(out.size(), 1u << 30)), &got, &at)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw Win32ToRunError(error, path_);
  }
  return got;
}

size_t ReadOnlyFile::ReadAt(int64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t got = ReadOnce(offset + static_cast<int64_t>(done), out.subspan(done));
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace quill
