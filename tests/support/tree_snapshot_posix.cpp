#include "tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace quill::test {
namespace {

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The names in the folder open as `dirFd` (the descriptor stays open).
std::vector<std::string> NamesIn(int dirFd) {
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
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open folder " + Printable(name));
  return fd;
}

constexpr size_t kBlock = 1 << 20;

// A 64-bit hash of a file's bytes, a word at a time so that a file of a
// gigabyte takes seconds even unoptimised. `buffer` holds kBlock bytes.
uint64_t HashOf(int dirFd, const std::string& name, const std::unique_ptr<uint64_t[]>& buffer) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + Printable(name));
  FdCloser closer{fd};
  uint64_t hash = 0xcbf29ce484222325ull;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kBlock);
    if (got < 0) throw std::runtime_error("cannot read " + Printable(name));
    if (got == 0) return hash;
    const auto bytes = static_cast<size_t>(got);
    std::memset(reinterpret_cast<char*>(buffer.get()) + bytes, 0, (8 - bytes % 8) % 8);
    const uint64_t* word = buffer.get();
    for (const uint64_t* end = word + (bytes + 7) / 8; word != end; ++word) {
      hash = (hash ^ *word) * 0x100000001b3ull;
      hash ^= hash >> 29;
    }
    hash = (hash ^ bytes) * 0x100000001b3ull;
  }
}

void Walk(int dirFd, const std::string& prefix, TreeSnapshot& out, const std::unique_ptr<uint64_t[]>& buffer) {
  for (const std::string& name : NamesIn(dirFd)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      throw std::runtime_error("cannot look at " + Printable(prefix + name));
    }
    TreeEntry entry;
    entry.type = st.st_mode & S_IFMT;
    entry.inode = st.st_ino;
    if (S_ISREG(st.st_mode)) {
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.hash = HashOf(dirFd, name, buffer);
    } else if (S_ISLNK(st.st_mode)) {
      std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
      const ssize_t got = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
      if (got < 0) throw std::runtime_error("cannot read link " + Printable(prefix + name));
      target.resize(static_cast<size_t>(got));
      entry.target = target;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      entry.device = st.st_rdev;
    }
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
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      FdCloser sub{OpenFolderAt(dirFd, name)};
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
  FdCloser fd{OpenFolderAt(AT_FDCWD, root.string())};
  Walk(fd.fd, "", out, std::make_unique_for_overwrite<uint64_t[]>(kBlock / 8));
  return out;
}

std::vector<std::string> ChangedPaths(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [path, entry] : before) {
    const auto now = after.find(path);
    if (now == after.end() || !(now->second == entry)) changed.push_back(path);
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) changed.push_back(path);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

void RemoveContents(const std::filesystem::path& root) {
  FdCloser fd{OpenFolderAt(AT_FDCWD, root.string())};
  RemoveIn(fd.fd);
}

std::string Printable(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

}  // namespace quill::test
