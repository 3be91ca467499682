#pragma once
// POSIX systems only: the special entries a listing, a walk or a run has to
// leave alone: pipes, sockets and device nodes.

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quill::test {

inline void MakePipe(const std::filesystem::path& file) {
  if (::mkfifo(file.c_str(), 0644) != 0) throw std::runtime_error("cannot make pipe " + file.native());
}

inline void MakeSocket(const std::filesystem::path& at) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (at.native().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, at.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("cannot make socket " + at.native());
}

// A device node, or false when this process may not make one.
inline bool MakeDevice(const std::filesystem::path& at, unsigned major, unsigned minor) {
  if (::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0) return true;
  if (errno == EPERM) return false;
  throw std::runtime_error("mknod " + at.native());
}

}  // namespace quill::test
