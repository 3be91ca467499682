// Files on Windows: handles from the wide-character calls, and the
// replacement written beside the path and moved over it.
//
// The move is MoveFileExW with MOVEFILE_REPLACE_EXISTING. For two names in
// one folder it is a rename, which Windows carries out as one change of the
// folder's entries (FileRenameInformation with ReplaceIfExists): the page's
// name stands for the whole former file or the whole new one at every
// moment, and a failed move leaves the former page as it was. ReplaceFileW
// keeps more of the former file (its security, its streams), but it is a
// sequence of steps, and some of its documented failures leave the former
// file under another name or none; the attributes, which a user sees and
// sets, are carried over here by hand instead.

#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/run_error.h"
#include "platform/system_file.h"
#include "platform/temporary_name.h"
#include "platform/windows/leftovers.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_path.h"

namespace quill {
namespace {

// Another process may hold the page for a moment (a second run replacing the
// same page, a virus scanner looking at the new one): the move is tried a
// few times before it counts as failed.
constexpr int kMoveAttempts = 20;
constexpr DWORD kMoveWaitMs = 10;

bool Transient(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Reads at `offset` until `bytes` is full or the file ends; gives how many
// bytes were read.
size_t ReadFrom(HANDLE handle, int64_t offset, std::span<char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    const auto from = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle, bytes.data() + done, want, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw Win32ToRunError(error, u"");
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

uint64_t ThisProcess() { return ::GetCurrentProcessId(); }

namespace sys {

// Which file a handle has open, and what tells that it was written since:
// its size, its last write and its last change (which nobody can set).
struct FileStamp {
  DWORD volume = 0;
  uint64_t index = 0;
  int64_t size = 0;
  LARGE_INTEGER written{}, changed{};
};

bool StampOf(HANDLE handle, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  stamp.size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  stamp.written = basic.LastWriteTime;
  stamp.changed = basic.ChangeTime;
  return true;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.volume == b.volume && a.index == b.index && a.size == b.size &&
         a.written.QuadPart == b.written.QuadPart && a.changed.QuadPart == b.changed.QuadPart;
}

class File {
 public:
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A replacement: where it goes, the name it has until then, and the
  // attributes the page will have.
  bool replacement = false;
  std::wstring target;
  std::wstring folder;
  std::wstring temporary;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  Text path;  // as given, for the numbering of errors

  // The file that stands at the path, opened for reading and for setting its
  // times when it can be, and its stamp then: what is written is compared
  // with it.
  HANDLE former = INVALID_HANDLE_VALUE;
  FileStamp formerStamp;

  void CloseFormer() {
    if (former != INVALID_HANDLE_VALUE) ::CloseHandle(former);
    former = INVALID_HANDLE_VALUE;
  }

  // Makes the new file beside the path: hidden, and shared with no one while
  // it is written, so that no later run takes it for a leftover.
  void MakeTemporary() {
    for (int attempt = 0;; ++attempt) {
      temporary = folder + Widen(TemporaryName());
      handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (handle != INVALID_HANDLE_VALUE) break;
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt == 8) throw Win32ToRunError(error, path);
    }
  }

  // Closes the handle and, for a replacement, moves it over the path
  // (`commit`) or removes it; gives the first failure, or 0.
  DWORD Finish(bool commit) {
    // The former file is moved over only once nothing of ours holds it.
    CloseFormer();
    DWORD failure = 0;
    if (commit && replacement) {
      // The hidden mark is the temporary file's alone: the page gets the
      // attributes of the page it replaces, or a new file's.
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = attributes;
      if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) failure = ::GetLastError();
    }
    // Some file systems report a failed write only at the close.
    if (!::CloseHandle(handle) && failure == 0) failure = ::GetLastError();
    handle = INVALID_HANDLE_VALUE;
    if (!replacement) return failure;
    if (commit && failure == 0) {
      for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) break;
        failure = ::GetLastError();
        if (!Transient(failure) || attempt == kMoveAttempts) break;
        failure = 0;
        ::Sleep(kMoveWaitMs * static_cast<DWORD>(attempt));
      }
    }
    if (!commit || failure != 0) ::DeleteFileW(temporary.c_str());
    return failure;
  }
};

void FileCloser::operator()(File* file) const noexcept {
  if (file->handle != INVALID_HANDLE_VALUE) file->Finish(false);
  file->CloseFormer();
  delete file;
}

FilePtr OpenForReading(TextView path) {
  FilePtr file(new File);
  file->handle = OpenToRead(path, FILE_FLAG_SEQUENTIAL_SCAN);
  return file;
}

FilePtr OpenReplacement(TextView path, bool readFormer) {
  // A device's name opens the device, not a file, in most programs; a page
  // is never written there.
  if (IsDeviceName(path)) Raise(err::kPathFileAccess);
  FilePtr file(new File);
  file->replacement = true;
  file->path = Text(path);
  file->target = WidePath(path);

  // A look at what stands at the path comes first, without following a
  // link there. A page is only ever written over a regular file with one
  // name: a folder, a link or a junction, or a file with a second name (the
  // text itself, or a file outside the folder) is not the page's to replace.
  // Asking for the right to write and to remove it also tells at once when
  // the page is read-only, or held by a program that shares it with no one.
  const HANDLE existing = ::CreateFileW(
      file->target.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_DATA | DELETE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION looked{};
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A missing file is the usual case; a missing folder shows below.
    if (error != ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = ::GetFileAttributesW(file->target.c_str());
      if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        Raise(err::kPathFileAccess);
      }
      throw Win32ToRunError(error, path);
    }
    file->attributes = FILE_ATTRIBUTE_ARCHIVE;
  } else {
    const bool known = ::GetFileInformationByHandle(existing, &looked) != 0;
    const bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
    ::CloseHandle(existing);
    if (!known || !disk || looked.nNumberOfLinks != 1 ||
        (looked.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
      Raise(err::kPathFileAccess);
    }
    // A read-only page is the user's word that it stays.
    if ((looked.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) Raise(err::kPermissionDenied);
    file->attributes = looked.dwFileAttributes;
  }

  const size_t sep = file->target.find_last_of(L'\\');
  file->folder = file->target.substr(0, sep + 1);
  if (existing == INVALID_HANDLE_VALUE) {
    file->MakeTemporary();
    return file;
  }
  if (!readFormer) return file;
  // The former file, for the comparison; the new one is made only when it
  // is written. One that cannot be read (a program shares it for writing but
  // not for reading), or is no longer the file looked at, is simply replaced.
  file->former = ::CreateFileW(file->target.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file->former != INVALID_HANDLE_VALUE &&
      (!StampOf(file->former, file->formerStamp) || file->formerStamp.volume != looked.dwVolumeSerialNumber ||
       file->formerStamp.index != (uint64_t{looked.nFileIndexHigh} << 32 | looked.nFileIndexLow))) {
    file->CloseFormer();
  }
  return file;
}

std::optional<int64_t> FormerLength(const File& file) {
  if (file.former == INVALID_HANDLE_VALUE) return std::nullopt;
  return file.formerStamp.size;
}

size_t ReadFormer(const File& file, int64_t offset, std::span<char> bytes) {
  return ReadFrom(file.former, offset, bytes);
}

bool KeepFormer(File& file) {
  // Still the same file at the path, and not written since it was opened.
  FileStamp now;
  if (file.former == INVALID_HANDLE_VALUE || !StampOf(file.former, now) ||
      !SameStamp(now, file.formerStamp)) {
    return false;
  }
  const HANDLE there = ::CreateFileW(
      file.target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (there == INVALID_HANDLE_VALUE) return false;
  FileStamp atPath;
  const bool same = StampOf(there, atPath) && SameStamp(atPath, now);
  ::CloseHandle(there);
  if (!same) return false;
  // Now, so that an update run counts the page as current.
  FILETIME time{};
  ::GetSystemTimeAsFileTime(&time);
  if (!::SetFileTime(file.former, nullptr, nullptr, &time)) return false;
  if (file.handle != INVALID_HANDLE_VALUE) file.Finish(false);
  file.CloseFormer();
  return true;
}

int64_t Length(const File& file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.handle, &size)) throw LastError(u"");
  return size.QuadPart;
}

size_t ReadAt(const File& file, int64_t offset, std::span<char> bytes) {
  return ReadFrom(file.handle, offset, bytes);
}

void Write(File& file, std::string_view bytes) {
  if (file.handle == INVALID_HANDLE_VALUE) file.MakeTemporary();
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file.handle, bytes.data(), want, &put, nullptr)) throw LastError(u"");
    bytes.remove_prefix(put);
  }
}

void Commit(FilePtr file) {
  if (file->handle == INVALID_HANDLE_VALUE) file->MakeTemporary();
  const DWORD failure = file->Finish(true);
  if (failure == 0) return;
  throw Win32ToRunError(failure, file->replacement ? TextView(file->path) : TextView());
}

}  // namespace sys

int64_t FileLen(TextView path) {
  // An empty path names no file, as on POSIX systems (WidePath takes it for
  // the current folder, which a listing wants).
  if (path.empty()) Raise(err::kFileNotFound);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) throw LastError(path);
  return static_cast<int64_t>(uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
}

bool PathExists(TextView path) {
  if (path.empty()) return false;  // as FileLen
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace quill
