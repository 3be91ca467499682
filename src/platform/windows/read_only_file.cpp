/*
 * Reads a file opened once through OpenToRead at explicit offsets, one positioned ReadFile per
 * call; the handle is kept as an integer, turned back by Handle and closed in the destructor.
 */
#include "platform/read_only_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/system_error.h"

namespace quill {
namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(TextView path)
    : path_(path), handle_(reinterpret_cast<intptr_t>(OpenToRead(path, FILE_ATTRIBUTE_NORMAL))) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(Handle(handle_));
}

size_t ReadOnlyFile::ReadOnce(int64_t offset, std::span<uint8_t> out) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  // One call asks for at most 1 GiB (1u << 30), so the count fits a DWORD; a caller wanting more
  // calls again for the rest.
  if (!::ReadFile(Handle(handle_), out.data(), static_cast<DWORD>(std::min<size_t>(out.size(), 1u << 30)), &got, &at)) {
    const DWORD error = ::GetLastError();
    // A read starting at or past the end fails with this code and counts as zero bytes.
    if (error == ERROR_HANDLE_EOF) return 0;
    throw Win32ToRunError(error, path_);
  }
  return got;
}

}  // namespace quill
