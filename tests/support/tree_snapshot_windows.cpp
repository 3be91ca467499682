/*
 * Records and clears a tree through "\\?\" paths, which lift the usual length limit on Windows
 * paths. EachIn lists a folder fully and closes its find handle before calling back, so recursion
 * never holds more than one find handle open. Walk opens every entry itself rather than its link
 * target, hashes plain files into one shared 1 MiB buffer, and descends only into folders that are
 * not reparse points. RemoveIn clears attributes and deletes from the bottom up, ignoring
 * failures.
 */
#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/text.h"
#include "support/files_windows.h"
#include "support/tree_snapshot.h"

namespace quill::test {
namespace {

// Calls `each` with the name and the attribute word of every entry of
// `folder` (in the "\\?\" form) but "." and "..".
void EachIn(const std::wstring& folder, const std::function<void(const std::wstring&, DWORD)>& each) {
  WIN32_FIND_DATAW found{};
  // FindExInfoBasic skips the short 8.3 names, which the snapshot does not use.
  const HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty match list is not an error.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return;
    throw std::runtime_error("cannot list a folder");
  }
  std::vector<std::pair<std::wstring, DWORD>> entries;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.emplace_back(name, found.dwFileAttributes);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  for (const auto& [name, attributes] : entries) each(name, attributes);
}

// The whole name as the tool's bytes (WTF-8).
std::string Bytes(const std::wstring& name) {
  return PathToNative(Text(name.begin(), name.end()));
}

// Closes the handle from CreateFileW when the scope ends, including when Walk throws.
struct Handle {
  HANDLE handle;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

void Walk(const std::wstring& folder, const std::string& prefix, TreeSnapshot& out,
          const std::unique_ptr<uint64_t[]>& buffer) {
  EachIn(folder, [&](const std::wstring& name, DWORD attributes) {
    const std::wstring path = folder + L"\\" + name;
    const std::string shown = prefix + Bytes(name);
    // Without following a link or a junction: the entry itself.
    const Handle file{::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file.handle, &info)) {
      throw std::runtime_error("cannot look at " + Printable(shown));
    }
    TreeEntry entry;
    entry.type = info.dwFileAttributes;
    // The two halves of the file index are joined so that a file replaced under the same name
    // reads as a change.
    entry.identity = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    const bool folderItself = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The decision to hash or descend comes from the find data's attributes, while the attributes
    // recorded in entry.type come from the open handle.
    if (!folderItself && !reparse) {
      entry.size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
      uint64_t hash = kHashStart;
      DWORD got = 0;
      // kHashBlock, 1 << 20, fits in a DWORD; the loop ends when ReadFile fails or returns no
      // bytes.
      while (::ReadFile(file.handle, buffer.get(), kHashBlock, &got, nullptr) && got > 0) {
        hash = HashBlock(hash, buffer.get(), got);
      }
      entry.hash = hash;
    }
    out[shown] = entry;
    // A junction or folder link is recorded but not entered.
    if (folderItself && !reparse) Walk(path, shown + "/", out, buffer);
  });
}

void RemoveIn(const std::wstring& folder) {
  EachIn(folder, [&](const std::wstring& name, DWORD attributes) {
    const std::wstring path = folder + L"\\" + name;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A junction is removed as an empty folder without being entered, so its target's contents
      // are left alone.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) RemoveIn(path);
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  });
}

}  // namespace

TreeSnapshot TakeSnapshot(const std::filesystem::path& root) {
  TreeSnapshot out;
  // kHashBlock / 8 words holds kHashBlock bytes, the size each ReadFile call asks for.
  Walk(LongPath(root), "", out, std::make_unique_for_overwrite<uint64_t[]>(kHashBlock / 8));
  return out;
}

void RemoveContents(const std::filesystem::path& root) {
  RemoveIn(LongPath(root));
}

}  // namespace quill::test
