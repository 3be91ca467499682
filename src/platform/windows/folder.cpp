// Folders on Windows: FindFirstFileExW, whose entries carry their attributes
// and, for a reparse point, its tag, so that only links need a second look.

#include "platform/folder.h"

#include <windows.h>

#include <memory>

#include "platform/run_error.h"
#include "platform/windows/leftovers.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_path.h"

namespace quill {
namespace {

// Symbolic links and junctions lead elsewhere; other reparse points (files
// kept in the cloud, deduplicated files) are the user's files in their place.
bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// What a link leads to: kAttrDirectory, 0 for a regular file, kAttrFailed
// when it leads nowhere.
int32_t Followed(const std::wstring& path) {
  const HANDLE target = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return kAttrFailed;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(target, &info) && ::GetFileType(target) == FILE_TYPE_DISK;
  ::CloseHandle(target);
  if (!known) return kAttrFailed;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kAttrDirectory : 0;
}

// The word of an entry with these attributes (and reparse tag), at `path`.
int32_t WordOf(DWORD attributes, DWORD tag, const std::wstring& path) {
  int32_t word = 0;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) word |= kAttrHidden;
  if ((attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0) word |= kAttrSystem;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(tag)) {
    // A link stands for the regular file it leads to; a link to a folder,
    // or to nothing, is never walked through.
    return Followed(path) == 0 ? word : word | kAttrLink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) word |= kAttrDirectory;
  return word;
}

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

std::string Wtf8(const wchar_t* name) {
  return PathToNative(AsText(name, ::wcslen(name)));
}

}  // namespace

void ReadFolder(TextView folder, TextView folderPath, bool removeLeftovers,
                const std::function<void(const FolderEntry&)>& each) {
  std::wstring base = WidePath(folder);
  if (!base.ends_with(L'\\')) base += L'\\';
  WIN32_FIND_DATAW data{};
  const std::unique_ptr<void, FindCloser> find(::FindFirstFileExW((base + L'*').c_str(), FindExInfoBasic, &data,
                                                                  FindExSearchNameMatch, nullptr,
                                                                  FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(base.substr(0, base.size() - 1).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // A folder with no entry at all (a drive's root) lists nothing; a
      // file taken for a folder is a wrong path, as on POSIX systems.
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) Raise(err::kPathNotFound);
      if (error == ERROR_FILE_NOT_FOUND) return;
    }
    throw Win32ToRunError(error, folderPath);
  }
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    const std::string bytes = Wtf8(data.cFileName);
    if (name.front() == L'.') {
      // Hidden on every system, among them what a killed run left behind
      // while it replaced a page.
      if (removeLeftovers) RemoveIfLeftover(base + data.cFileName, bytes);
      continue;
    }
    const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(tag);
    const int32_t word = WordOf(data.dwFileAttributes, tag, base + data.cFileName);
    if ((word & kAttrNotListed) != 0) continue;
    const FolderEntry::Kind kind = word == kAttrDirectory ? FolderEntry::Kind::Folder
                                   : link                 ? FolderEntry::Kind::LinkToFile
                                                          : FolderEntry::Kind::File;
    each(FolderEntry{bytes, kind});
  } while (::FindNextFileW(find.get(), &data));
  // A listing cut short by a read error must not pass as a whole one.
  if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) throw Win32ToRunError(error, folderPath);
}

int32_t QueryAttributes(TextView path) {
  const std::wstring wide = WidePath(path);
  WIN32_FIND_DATAW data{};
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kAttrFailed;
  DWORD tag = 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The tag tells a link from a file that is only kept elsewhere.
    const std::unique_ptr<void, FindCloser> find(
        ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (find.get() != INVALID_HANDLE_VALUE) tag = data.dwReserved0;
  }
  return WordOf(attributes, tag, wide);
}

std::optional<std::string> ResolvedPath(TextView path) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(handle);
  if (n == 0 || n >= final.size()) return std::nullopt;
  final.resize(n);
  while (final.size() > 1 && final.back() == L'\\' && final[final.size() - 2] != L':') final.pop_back();
  return PathToNative(AsText(final.data(), final.size()));
}

bool PathWithin(std::string_view root, std::string_view path) {
  // Names differ in case only where the file system is told so, which no
  // folder of a user's is: letters compare without regard to case.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (path.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    if (fold(root[i]) != fold(path[i])) return false;
  }
  return path.size() == root.size() || root.back() == '\\' || path[root.size()] == '\\';
}

}  // namespace quill
