#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/run_error.h"

namespace quill {

FileTable& FileTable::Instance() {
  static FileTable table;
  return table;
}

FileTable::~FileTable() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

int16_t FileTable::FreeFile() const {
  for (int16_t n = 1; n <= kMaxNumber; ++n) {
    if (fds_[n] < 0) return n;
  }
  Raise(err::kTooManyFiles);
}

bool FileTable::IsOpen(int16_t number) const {
  return number >= 1 && number <= kMaxNumber && fds_[number] >= 0;
}

int FileTable::Fd(int16_t number) const {
  if (!IsOpen(number)) Raise(err::kBadFileNameOrNumber);
  return fds_[number];
}

void FileTable::Open(int16_t number, TextView path, OpenMode mode) {
  if (number < 1 || number > kMaxNumber) Raise(err::kBadFileNameOrNumber);
  if (fds_[number] >= 0) Raise(err::kFileAlreadyOpen);
  const std::string native = PathToNative(path);
  int fd;
  if (mode == OpenMode::kBinaryRead) {
    // Non-blocking, so that opening a pipe returns at once; the type test follows.
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw ErrnoToRunError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Raise(err::kPathFileAccess);
    }
    // Reading a regular file never waits on the flag, so it can stay set.
  } else {
    // Emptied only after a look at what was opened. A page is only ever
    // written into a regular file that has no other name: a device or a pipe
    // standing at the page's path is no page (writing it would report a page
    // that does not exist, or write onto a disk), and a file with a second
    // name (the text itself, or a file outside the folder) would change under
    // that name too, just as a link at the last component is never followed.
    fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) throw ErrnoToRunError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
      ::close(fd);
      Raise(err::kPathFileAccess);
    }
    // A file just created is empty already. Emptying it all the same would
    // make some file systems (ext4) write it out at its close, as they do
    // for a file that was cut short and written anew.
    if (st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
      const int failure = errno;
      ::close(fd);
      throw ErrnoToRunError(failure, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  fds_[number] = fd;
}

int64_t FileTable::Length(int16_t number) const {
  struct stat st {};
  if (::fstat(Fd(number), &st) != 0) throw ErrnoToRunError(errno, u"");
  return static_cast<int64_t>(st.st_size);
}

void FileTable::ReadAll(int16_t number, std::span<char> bytes) const {
  ReadAt(number, 0, bytes);
}

void FileTable::ReadAt(int16_t number, int64_t offset, std::span<char> bytes) const {
  const int fd = Fd(number);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ErrnoToRunError(errno, u"");
    }
    if (got == 0) {
      // The file shrank since its length was taken: the rest reads as zeros,
      // never as whatever the buffer held before.
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), '\0');
      break;
    }
    done += static_cast<size_t>(got);
  }
}

void FileTable::Write(int16_t number, std::string_view bytes) {
  const int fd = Fd(number);
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw ErrnoToRunError(errno, u"");
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void FileTable::Close(int16_t number) {
  if (!IsOpen(number)) return;
  const int fd = fds_[number];
  fds_[number] = -1;
  // Some file systems report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) throw ErrnoToRunError(errno, u"");
}

void FileTable::CloseAll() {
  std::optional<RunError> first;
  for (int16_t n = 1; n <= kMaxNumber; ++n) {
    try {
      Close(n);
    } catch (const RunError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

int64_t FileLen(TextView path) {
  struct stat st {};
  if (::stat(PathToNative(path).c_str(), &st) != 0) throw ErrnoToRunError(errno, path);
  return static_cast<int64_t>(st.st_size);
}

}  // namespace quill
