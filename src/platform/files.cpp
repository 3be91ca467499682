#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "platform/run_error.h"
#include "platform/unique_fd.h"

namespace quill {
namespace {

// Whether a replacement is flushed to the disk (fsync) before it takes the
// path's place. It is not: on the tree of pages it made whole runs several
// times slower. Without it the path still holds the whole former or the whole
// new page whatever happens to this process; after a crash of the system,
// file systems that write a file renamed over another before the rename
// (ext4 in its default mode, btrfs) keep that promise, while a new page, or a
// page on other file systems, may come back empty.
constexpr bool kSyncBeforeRename = false;

// The names of replacements being written: hidden, so no listing collects
// them, with the writer's process number and a random part:
// ".quillmere-<pid>-<16 hex digits>.tmp".
constexpr std::string_view kTemporaryPrefix = ".quillmere-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kRandomDigits = 16;

// When this process started, as the file system's clock counts: leftovers are
// older than that.
const timespec g_started = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

// A different 64-bit value for each name this process makes: a random start,
// then a counter mixed so that names do not follow one another.
uint64_t NextRandom() {
  static uint64_t state = [] {
    uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      seed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(::getpid());
    }
    return seed;
  }();
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::string TemporaryName() {
  static const char kHex[] = "0123456789abcdef";
  std::string name(kTemporaryPrefix);
  name += std::to_string(::getpid());
  name += '-';
  uint64_t random = NextRandom();
  for (size_t i = 0; i < kRandomDigits; ++i, random >>= 4) name += kHex[random & 15];
  name += kTemporarySuffix;
  return name;
}

// The process number in a name of the form TemporaryName makes, or none.
std::optional<pid_t> WriterOf(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomDigits) return std::nullopt;
  for (const char c : name.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  if (ec != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

FileTable& FileTable::Instance() {
  static FileTable table;
  return table;
}

FileTable::~FileTable() {
  for (int16_t n = 1; n <= kMaxNumber; ++n) Discard(n);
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

int FileTable::OpenReplacement(int16_t number, TextView path, const std::string& native) {
  // A look at what stands at the path comes first. A page is only ever
  // written over a regular file that has no other name: a device or a pipe
  // standing at the page's path is no page (writing it would report a page
  // that does not exist, or write onto a disk), and a file with a second
  // name (the text itself, or a file outside the folder) is someone else's
  // too, just as a link at the last component is never followed. Opening it
  // for writing (it is not changed) also asks for the permission that
  // replacing it needs.
  const UniqueFd existing(::open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  const bool replacing = existing.Valid();
  if (!replacing) {
    // A missing file is the usual case; a missing folder shows below.
    if (errno != ENOENT) throw ErrnoToRunError(errno, path);
  } else if (::fstat(existing.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    Raise(err::kPathFileAccess);
  }

  Replacement r;
  r.path = Text(path);
  const size_t slash = native.rfind('/');
  r.name = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::string folder =
      slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash);
  r.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (r.folder < 0) throw ErrnoToRunError(errno, path);

  // A new file gets what creating it gives (0666 less the umask); a
  // replacement the permission bits and, where the system lets this user,
  // the owner of the file it replaces.
  int fd = -1;
  const mode_t mode = replacing ? static_cast<mode_t>(st.st_mode & 0777) : 0666;
  for (int attempt = 0;; ++attempt) {
    r.temporary = TemporaryName();
    fd = ::openat(r.folder, r.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                  replacing ? mode_t{0600} : mode);
    if (fd >= 0 || errno != EEXIST || attempt == 8) break;
  }
  if (fd < 0) {
    const int failure = errno;
    ::close(r.folder);
    throw ErrnoToRunError(failure, path);
  }
  if (replacing) {
    // An owner that cannot be given back leaves the page the writer's, which
    // is no reason to end the run. ("!" because the fortified headers warn
    // on an ignored result even through a cast to void.)
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)!::fchown(fd, st.st_uid, st.st_gid);
    (void)::fchmod(fd, mode);
  }
  // Held while the file is written, so that no later run takes it for a
  // leftover; the system lets go of it however this process ends.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  replacements_[number] = std::move(r);
  return fd;
}

void FileTable::Open(int16_t number, TextView path, OpenMode mode) {
  if (number < 1 || number > kMaxNumber) Raise(err::kBadFileNameOrNumber);
  if (fds_[number] >= 0) Raise(err::kFileAlreadyOpen);
  const std::string native = PathToNative(path);
  UniqueFd fd;
  if (mode == OpenMode::kBinaryRead) {
    // Non-blocking, so that opening a pipe returns at once; the type test follows.
    fd = UniqueFd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) throw ErrnoToRunError(errno, path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) Raise(err::kPathFileAccess);
    // Reading a regular file never waits on the flag, so it can stay set.
  } else {
    fd = UniqueFd(OpenReplacement(number, path, native));
  }
  fds_[number] = fd.Release();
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
      replacements_[number].failed = true;
      throw ErrnoToRunError(errno, u"");
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void FileTable::Finish(int fd, Replacement& r, bool commit) {
  int failure = 0;
  // Flushed first only if kSyncBeforeRename says so. The folder is never
  // flushed after the rename: a crash may bring back the former page, which
  // is whole too.
  if (commit && kSyncBeforeRename && ::fsync(fd) != 0) failure = errno;
  // Some file systems report a failed write only at the close.
  if (::close(fd) != 0 && errno != EINTR && failure == 0) failure = errno;
  if (commit && failure == 0 && ::renameat(r.folder, r.temporary.c_str(), r.folder, r.name.c_str()) != 0) {
    failure = errno;
  }
  if (!commit || failure != 0) ::unlinkat(r.folder, r.temporary.c_str(), 0);
  ::close(r.folder);
  const Text path = std::move(r.path);
  r = Replacement();
  if (commit && failure != 0) throw ErrnoToRunError(failure, path);
}

void FileTable::Close(int16_t number) {
  if (!IsOpen(number)) return;
  const int fd = fds_[number];
  fds_[number] = -1;
  Replacement& r = replacements_[number];
  if (r.folder >= 0) {
    // A failed write was raised when it happened; the former file stays.
    Finish(fd, r, !r.failed);
    return;
  }
  // Some file systems report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) throw ErrnoToRunError(errno, u"");
}

void FileTable::Discard(int16_t number) {
  if (!IsOpen(number)) return;
  const int fd = fds_[number];
  fds_[number] = -1;
  if (replacements_[number].folder >= 0) {
    Finish(fd, replacements_[number], false);
  } else {
    ::close(fd);
  }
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

void RemoveIfLeftover(int folderFd, const char* name) {
  const std::optional<pid_t> writer = WriterOf(name);
  if (!writer || *writer == ::getpid()) return;
  // A process with that number still runs (or runs for another user): its
  // file may be in the middle of being written.
  if (::kill(*writer, 0) == 0 || errno != ESRCH) return;
  const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                        st.st_uid == ::geteuid() && Before(st.st_mtim, g_started) &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (leftover) ::unlinkat(folderFd, name, 0);
  ::close(fd);
}

int64_t FileLen(TextView path) {
  struct stat st {};
  if (::stat(PathToNative(path).c_str(), &st) != 0) throw ErrnoToRunError(errno, path);
  return static_cast<int64_t>(st.st_size);
}

}  // namespace quill
