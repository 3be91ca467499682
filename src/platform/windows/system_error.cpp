/*
 * Maps Windows error codes onto the run-time error kinds, and opens files for reading, failing
 * with those kinds. A missing file is told from a missing folder by looking at the parent path
 * after the failure, so the answer follows what the disk holds then. A folder and anything not on
 * a disk, such as a device or a pipe, are refused as sources.
 */
#include "platform/windows/system_error.h"

#include "platform/windows/wide_path.h"

namespace quill {
namespace {

// What the path above the last component is: a folder, or not there (or
// not a folder).
bool ParentIsFolder(TextView path) {
  TextView trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == u'\\' || trimmed.back() == u'/')) trimmed.remove_suffix(1);
  const size_t sep = trimmed.find_last_of(u"\\/");
  if (sep == TextView::npos) return true;  // a name in the current folder
  const DWORD attributes = ::GetFileAttributesW(WidePath(trimmed.substr(0, sep + 1)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

RunError Win32ToRunError(DWORD error, TextView path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      // For "C:\docs\x.txt", either code gives kFileNotFound when C:\docs is a folder, and
      // kPathNotFound when it is missing or a file.
      return MakeRunError(ParentIsFolder(path) ? err::kFileNotFound : err::kPathNotFound);
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return MakeRunError(err::kPathNotFound);
    case ERROR_ACCESS_DENIED:
    // A file held by another program without sharing counts as denied, the same as one the user
    // may not write.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: return MakeRunError(err::kPermissionDenied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return MakeRunError(err::kDiskFull);
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NOT_READY: return MakeRunError(err::kDeviceIo);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES: return MakeRunError(err::kOutOfMemory);
    case ERROR_TOO_MANY_OPEN_FILES: return MakeRunError(err::kTooManyFiles);
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return MakeRunError(err::kBadFileNameOrNumber);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return MakeRunError(err::kFileAlreadyExists);
    default: return MakeRunError(err::kPathFileAccess);
  }
}

HANDLE OpenToRead(TextView path, DWORD flags) {
  const std::wstring wide = WidePath(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file at all; only its attributes tell
    // it from a file the user may not read.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Raise(err::kPathFileAccess);
    }
    throw Win32ToRunError(error, path);
  }
  // A pipe or a character device opens without error, so only the type of the open handle tells it
  // apart; the handle is closed before the raise.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    Raise(err::kPathFileAccess);
  }
  return handle;
}

}  // namespace quill
