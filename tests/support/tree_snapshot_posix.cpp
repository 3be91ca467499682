/*
 * Records a tree by walking it one folder descriptor at a time: each folder is opened with openat
 * relative to its parent, so no call ever receives a full path and depth is not bound by PATH_MAX.
 * Walk lists a folder with NamesIn, looks at each name without following links, hashes regular
 * files through HashOf into one shared 1 MiB buffer, and descends into subfolders. RemoveIn walks
 * the same way but deletes instead. Any failure while snapshotting throws; failures while removing
 * are ignored.
 */
#include "support/tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quill::test {
namespace {

// Closes the descriptor when the scope ends, including when Walk throws partway through.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The names in the folder open as `dirFd` (the descriptor stays open).
std::vector<std::string> NamesIn(int dirFd) {
  // fdopendir takes ownership of its descriptor and closedir closes it, so a duplicate is handed
  // over and the caller's dirFd stays open.
  const int own = ::dup(dirFd);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (dir == nullptr) throw std::runtime_error("cannot list a folder");
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int OpenFolderAt(int dirFd, const std::string& name) {
  // O_NOFOLLOW makes a link to a folder fail here rather than be entered; Walk never asks for one,
  // because fstatat reports links as links.
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open folder " + Printable(name));
  return fd;
}

// The hash of a file's bytes (see HashBlock). `buffer` holds kHashBlock bytes.
uint64_t HashOf(int dirFd, const std::string& name, const std::unique_ptr<uint64_t[]>& buffer) {
  // O_NONBLOCK keeps the open from waiting if the name has become a FIFO since it was looked at.
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + Printable(name));
  FdCloser closer{fd};
  uint64_t hash = kHashStart;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kHashBlock);
    if (got < 0) throw std::runtime_error("cannot read " + Printable(name));
    if (got == 0) return hash;
    hash = HashBlock(hash, buffer.get(), static_cast<size_t>(got));
  }
}

void Walk(int dirFd, const std::string& prefix, TreeSnapshot& out, const std::unique_ptr<uint64_t[]>& buffer) {
  for (const std::string& name : NamesIn(dirFd)) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes the link itself, so st_size is its target's length.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      throw std::runtime_error("cannot look at " + Printable(prefix + name));
    }
    TreeEntry entry;
    entry.type = st.st_mode & S_IFMT;
    entry.identity = st.st_ino;
    if (S_ISREG(st.st_mode)) {
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.hash = HashOf(dirFd, name, buffer);
    } else if (S_ISLNK(st.st_mode)) {
      // One spare byte beyond st_size; readlinkat does not add a terminator, so the string is cut
      // to the count it returns.
      std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
      const ssize_t got = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
      if (got < 0) throw std::runtime_error("cannot read link " + Printable(prefix + name));
      target.resize(static_cast<size_t>(got));
      entry.target = target;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      entry.device = st.st_rdev;
    }
    // The folder's own entry goes in before its contents; for root/a/b.txt the keys are "a" and
    // then "a/b.txt".
    out[prefix + name] = entry;
    if (S_ISDIR(st.st_mode)) {
      FdCloser sub{OpenFolderAt(dirFd, name)};
      Walk(sub.fd, prefix + name + "/", out, buffer);
    }
  }
}

void RemoveIn(int dirFd) {
  for (const std::string& name : NamesIn(dirFd)) {
    struct stat st {};
    // A name that cannot be looked at is treated as a file and unlinked.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      FdCloser sub{OpenFolderAt(dirFd, name)};
      // The folder must be empty before unlinkat with AT_REMOVEDIR can take it.
      RemoveIn(sub.fd);
      ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
}

}  // namespace

TreeSnapshot TakeSnapshot(const std::filesystem::path& root) {
  TreeSnapshot out;
  // A relative root resolves against the working directory, and a root that is itself a link
  // throws.
  FdCloser fd{OpenFolderAt(AT_FDCWD, root.native())};
  Walk(fd.fd, "", out, std::make_unique_for_overwrite<uint64_t[]>(kHashBlock / 8));
  return out;
}

void RemoveContents(const std::filesystem::path& root) {
  FdCloser fd{OpenFolderAt(AT_FDCWD, root.native())};
  RemoveIn(fd.fd);
}

}  // namespace quill::test
