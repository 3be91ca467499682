#pragma once
// What a folder tree holds, entry by entry, so that a run can be checked for
// every change it made: each regular file's size and a hash of its bytes, each
// link's target, each special file's type and device. The tree is walked by
// descriptors relative to their folder, so paths longer than the system takes
// in one call are fine too.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quill::test {

struct TreeEntry {
  mode_t type = 0;     // S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO, ...
  uint64_t size = 0;   // regular files
  uint64_t hash = 0;   // regular files: their bytes
  ino_t inode = 0;     // a file replaced by another under the same name is a change
  dev_t device = 0;    // device nodes
  std::string target;  // links

  bool operator==(const TreeEntry&) const = default;
};

// Path below the root (as the system's bytes, "/" between folders) to entry.
using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot TakeSnapshot(const std::filesystem::path& root);

// The paths that are new, gone or changed in `after`, sorted.
std::vector<std::string> ChangedPaths(const TreeSnapshot& before, const TreeSnapshot& after);

// Everything inside `root`, however deep, leaving `root` itself.
void RemoveContents(const std::filesystem::path& root);

// A path made readable in a test's output: bytes that are not printable
// ASCII are shown as \xNN.
std::string Printable(const std::string& bytes);

}  // namespace quill::test
