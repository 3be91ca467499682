#pragma once
// What the tests set or count about files that the standard library cannot
// do alike on every system. Each system has its own file
// (file_state_posix.cpp, file_state_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quill::test {

// Makes an empty file at `file`, or empties the one there: quickly, for
// tests make tens of thousands of them.
void Touch(const std::filesystem::path& file);

// Sets the modification time of `path` to `seconds` and `nanoseconds` after
// the start of 1970. Windows keeps file times in steps of 100 ns: there the
// nanoseconds are cut down to a whole step.
void SetModified(const std::filesystem::path& path, int64_t seconds, long nanoseconds = 0);

// Which file `path` names, as the system tells files apart (device and inode
// number; volume and file index on Windows): a file replaced by another
// under the same name gets another identity.
struct FileIdentity {
  uint64_t volume = 0, file = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::filesystem::path& path);

// How many files this process holds open now (descriptors on POSIX systems,
// handles of any kind on Windows): a call that opens files must leave it as
// it was.
size_t OpenFileCount();

}  // namespace quill::test
