// Files on POSIX systems: descriptors, and the replacement written beside the
// path and renamed over it.

#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/posix/leftovers.h"
#include "platform/posix/system_error.h"
#include "platform/run_error.h"
#include "platform/system_file.h"
#include "platform/temporary_name.h"
#include "platform/posix/unique_fd.h"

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

// When this process started, as the file system's clock counts: leftovers are
// older than that.
const timespec g_started = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

uint64_t ThisProcess() { return static_cast<uint64_t>(::getpid()); }

namespace sys {

class File {
 public:
  UniqueFd fd;
  // A replacement: the folder of the path, open for the *at calls, the path's
  // last component, and the name the content has until the commit.
  UniqueFd folder;
  std::string name;
  std::string temporary;
  Text path;  // as given, for the numbering of errors

  bool IsReplacement() const { return folder.Valid(); }

  // Closes the descriptor and, for a replacement, renames it over the path
  // (`commit`) or removes it; gives the first failure's errno, or 0.
  int Finish(bool commit) {
    int failure = 0;
    // Flushed first only if kSyncBeforeRename says so. The folder is never
    // flushed after the rename: a crash may bring back the former page, which
    // is whole too.
    if (commit && IsReplacement() && kSyncBeforeRename && ::fsync(fd.Get()) != 0) failure = errno;
    // Some file systems report a failed write only at the close.
    if (::close(fd.Release()) != 0 && errno != EINTR && failure == 0) failure = errno;
    if (!IsReplacement()) return failure;
    if (commit && failure == 0 &&
        ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
      failure = errno;
    }
    if (!commit || failure != 0) ::unlinkat(folder.Get(), temporary.c_str(), 0);
    return failure;
  }
};

void FileCloser::operator()(File* file) const noexcept {
  if (file->fd.Valid()) file->Finish(false);
  delete file;
}

FilePtr OpenForReading(TextView path) {
  // Non-blocking, so that opening a pipe returns at once; the type test follows.
  UniqueFd fd(::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) throw ErrnoToRunError(errno, path);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) Raise(err::kPathFileAccess);
  // Reading a regular file never waits on the flag, so it can stay set.
  FilePtr file(new File);
  file->fd = std::move(fd);
  return file;
}

FilePtr OpenReplacement(TextView path) {
  const std::string native = PathToNative(path);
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

  FilePtr file(new File);
  file->path = Text(path);
  const size_t slash = native.rfind('/');
  file->name = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::string folder =
      slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash);
  file->folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!file->folder.Valid()) throw ErrnoToRunError(errno, path);

  // A new file gets what creating it gives (0666 less the umask); a
  // replacement the permission bits and, where the system lets this user,
  // the owner of the file it replaces.
  const mode_t mode = replacing ? static_cast<mode_t>(st.st_mode & 0777) : 0666;
  for (int attempt = 0;; ++attempt) {
    file->temporary = TemporaryName();
    file->fd = UniqueFd(::openat(file->folder.Get(), file->temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                                 replacing ? mode_t{0600} : mode));
    if (file->fd.Valid() || errno != EEXIST || attempt == 8) break;
  }
  if (!file->fd.Valid()) throw ErrnoToRunError(errno, path);
  if (replacing) {
    // An owner that cannot be given back leaves the page the writer's, which
    // is no reason to end the run. ("!" because the fortified headers warn
    // on an ignored result even through a cast to void.)
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)!::fchown(file->fd.Get(), st.st_uid, st.st_gid);
    (void)::fchmod(file->fd.Get(), mode);
  }
  // Held while the file is written, so that no later run takes it for a
  // leftover; the system lets go of it however this process ends.
  (void)::flock(file->fd.Get(), LOCK_EX | LOCK_NB);
  return file;
}

int64_t Length(const File& file) {
  struct stat st {};
  if (::fstat(file.fd.Get(), &st) != 0) throw ErrnoToRunError(errno, u"");
  return static_cast<int64_t>(st.st_size);
}

size_t ReadAt(const File& file, int64_t offset, std::span<char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(file.fd.Get(), bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ErrnoToRunError(errno, u"");
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void Write(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(file.fd.Get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw ErrnoToRunError(errno, u"");
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void Commit(FilePtr file) {
  const int failure = file->Finish(true);
  if (failure == 0) return;
  // A replacement's failure is numbered by its path (a missing folder is
  // told from a missing file); a reader's close knows no path.
  throw ErrnoToRunError(failure, file->IsReplacement() ? TextView(file->path) : TextView());
}

}  // namespace sys

void RemoveIfLeftover(int folderFd, const char* name) {
  const std::optional<uint64_t> writer = WriterOf(name);
  if (!writer || *writer == ThisProcess() || *writer > static_cast<uint64_t>(INT32_MAX)) return;
  // A process with that number still runs (or runs for another user): its
  // file may be in the middle of being written.
  if (::kill(static_cast<pid_t>(*writer), 0) == 0 || errno != ESRCH) return;
  const UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) return;
  struct stat st {};
  const bool leftover = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                        st.st_uid == ::geteuid() && Before(st.st_mtim, g_started) &&
                        ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
  if (leftover) ::unlinkat(folderFd, name, 0);
}

int64_t FileLen(TextView path) {
  struct stat st {};
  if (::stat(PathToNative(path).c_str(), &st) != 0) throw ErrnoToRunError(errno, path);
  return static_cast<int64_t>(st.st_size);
}

}  // namespace quill
