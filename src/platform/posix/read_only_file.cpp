#include "platform/read_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace quill {

ReadOnlyFile::ReadOnlyFile(TextView path)
    : path_(path), handle_(::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  // Non-blocking, so that opening a pipe returns at once. Only a regular
  // file (or a device that acts like one) can be read at an offset: reading
  // a pipe fails with ESPIPE and a folder with EISDIR, both error 75, so no
  // separate type test is needed.
  if (handle_ < 0) throw ErrnoToRunError(errno, path);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(handle_)); }

size_t ReadOnlyFile::ReadOnce(int64_t offset, std::span<uint8_t> out) {
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(handle_), out.data(), out.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw ErrnoToRunError(errno, path_);
  }
}

}  // namespace quill
