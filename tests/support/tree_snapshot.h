#pragma once
// What a folder tree holds, entry by entry, so that a run can be checked for
// every change it made: each regular file's size and a hash of its bytes, each
// link's target, each special file's type and device. Each system walks the
// tree in a way that takes paths longer than its usual limit
// (tree_snapshot_posix.cpp, tree_snapshot_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quill::test {

struct TreeEntry {
  uint32_t type = 0;      // POSIX: S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO, ...; Windows: the attribute word
  uint64_t size = 0;      // regular files
  uint64_t hash = 0;      // regular files: their bytes
  uint64_t identity = 0;  // the inode or file index: a file replaced by another under the same name is a change
  uint64_t device = 0;    // device nodes
  std::string target;     // POSIX links

  bool operator==(const TreeEntry&) const = default;
};

// Path below the root (as the system's bytes, UTF-8 on Windows, "/" between
// folders on every system) to entry.
using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot TakeSnapshot(const std::filesystem::path& root);

// The paths that are new, gone or changed in `after`, sorted.
std::vector<std::string> ChangedPaths(const TreeSnapshot& before, const TreeSnapshot& after);

// Everything inside `root`, however deep, leaving `root` itself.
void RemoveContents(const std::filesystem::path& root);

// A path made readable in a test's output: bytes that are not printable
// ASCII are shown as \xNN.
std::string Printable(const std::string& bytes);

// A file's bytes are hashed a block of kHashBlock bytes at a time, a word at
// a time, so that a file of a gigabyte takes seconds even unoptimised:
// `hash` starts at kHashStart, and each block in turn, read into `words`
// (room for kHashBlock bytes), gives the next.
inline constexpr size_t kHashBlock = size_t{1} << 20;
inline constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
uint64_t HashBlock(uint64_t hash, uint64_t* words, size_t bytes);

}  // namespace quill::test
