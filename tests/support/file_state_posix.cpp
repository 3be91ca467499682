/*
 * POSIX versions of the file helpers: each makes one system call on the path given and turns a
 * failure into std::runtime_error naming the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <stdexcept>

#include "support/file_state.h"
#include "support/temp_dir.h"

namespace quill::test {

void Touch(const std::filesystem::path& file) {
  // O_TRUNC empties an existing file, and a failed close throws as well.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::close(fd) != 0) throw std::runtime_error("cannot create " + PathBytes(file));
}

void SetModified(const std::filesystem::path& path, int64_t seconds, long nanoseconds) {
  // Access and modification times both take the given value; flags 0 follows a symbolic link.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("utimensat " + PathBytes(path));
}

FileIdentity IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + PathBytes(path));
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

size_t OpenFileCount() {
  // Lists /proc/self/fd, so this works on Linux only; the listing's own descriptor is counted
  // alike in every call.
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

}  // namespace quill::test
