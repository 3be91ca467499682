// Folders on POSIX systems: readdir, the type the listing reports, and stat
// only where it reports none or the entry is a link.

#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/leftovers.h"
#include "platform/posix/system_error.h"

namespace quill {
namespace {

// The word of an entry whose own type (not following a link) is `ownMode`;
// `followed` asks for the type behind a link.
template <class Follow>
int32_t WordOf(mode_t ownMode, Follow followed) {
  if (S_ISDIR(ownMode)) return kAttrDirectory;
  if (S_ISREG(ownMode)) return 0;
  if (S_ISLNK(ownMode)) {
    struct stat target {};
    return followed(target) && S_ISREG(target.st_mode) ? 0 : kAttrLink;
  }
  return kAttrSystem;
}

// The entry's word; `link` tells whether the entry itself is a link.
int32_t WordOfEntry(DIR* dir, const dirent& entry, bool& link) {
  const auto follow = [&](struct stat& target) { return ::fstatat(::dirfd(dir), entry.d_name, &target, 0) == 0; };
  link = entry.d_type == DT_LNK;
  switch (entry.d_type) {
    case DT_DIR: return kAttrDirectory;
    case DT_REG: return 0;
    case DT_UNKNOWN: {
      // File systems that do not report the type in the listing.
      struct stat own {};
      if (::fstatat(::dirfd(dir), entry.d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) return kAttrFailed;
      link = S_ISLNK(own.st_mode);
      return WordOf(own.st_mode, follow);
    }
    case DT_LNK: return WordOf(S_IFLNK, follow);
    default: return kAttrSystem;
  }
}

}  // namespace

void ReadFolder(TextView folder, TextView folderPath, bool removeLeftovers,
                const std::function<void(const FolderEntry&)>& each) {
  const std::string native = folder.empty() ? std::string(".") : PathToNative(folder);
  // Closed on every way out, a failed read or a full memory included.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), ::closedir);
  if (!dir) throw ErrnoToRunError(errno, folderPath);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw ErrnoToRunError(errno, folderPath);
      return;
    }
    const std::string_view name(entry->d_name);
    if (name.front() == '.') {
      // ".", ".." and this system's hidden entries, among them what a
      // killed run left behind while it replaced a page.
      if (removeLeftovers) RemoveIfLeftover(::dirfd(dir.get()), entry->d_name);
      continue;
    }
    bool link = false;
    const int32_t word = WordOfEntry(dir.get(), *entry, link);
    if (word == kAttrFailed || (word & kAttrNotListed) != 0) continue;
    const FolderEntry::Kind kind = word == kAttrDirectory ? FolderEntry::Kind::Folder
                                   : link                 ? FolderEntry::Kind::LinkToFile
                                                          : FolderEntry::Kind::File;
    each(FolderEntry{name, kind});
  }
}

int32_t QueryAttributes(TextView path) {
  const std::string native = PathToNative(path);
  struct stat own {};
  if (::lstat(native.c_str(), &own) != 0) return kAttrFailed;
  return WordOf(own.st_mode, [&](struct stat& target) { return ::stat(native.c_str(), &target) == 0; });
}

std::optional<std::string> ResolvedPath(TextView path) {
  const std::string native = PathToNative(path);
  char* resolved = ::realpath(native.empty() ? "." : native.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool PathWithin(std::string_view root, std::string_view path) {
  if (root == "/") return true;
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace quill
