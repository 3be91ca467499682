// Files on POSIX systems: descriptors, and the replacement written without a
// name (or beside the path) and put in its place when it is complete.

#include "platform/files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/posix/leftovers.h"
#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/unnamed_files.h"
#include "platform/run_error.h"
#include "platform/system_file.h"
#include "platform/temporary_name.h"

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

// This process's number, asked of the system once and again in a child
// after a fork: every replaced page's temporary name carries it.
std::atomic<pid_t> g_process{0};

void NoteProcess() {
  g_process = ::getpid();
}

// Who this process acts as: a replacement gets the former page's owner back
// only when that is someone else. A run never changes who it acts as.
uid_t EffectiveUser() {
  static const uid_t user = ::geteuid();
  return user;
}
gid_t EffectiveGroup() {
  static const gid_t group = ::getegid();
  return group;
}

bool g_unnamed = true;

// Whether a file made without a name (O_TMPFILE) can be given one later,
// through its descriptor's entry in /proc: asked once.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return g_unnamed && can;
}

std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : native.substr(0, slash);
}

// Reads at `offset` until `bytes` is full or the file ends; gives how many
// bytes were read.
size_t ReadFrom(int fd, int64_t offset, std::span<char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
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

}  // namespace

void MakeUnnamedReplacements(bool on) {
  g_unnamed = on;
}

uint64_t ThisProcess() {
  static const bool noted = [] {
    NoteProcess();
    return ::pthread_atfork(nullptr, nullptr, NoteProcess) == 0;
  }();
  return static_cast<uint64_t>(noted ? g_process.load() : ::getpid());
}

namespace sys {

class File {
 public:
  UniqueFd fd;
  int64_t size = -1;  // opened for reading: the file's length then

  // A replacement: the path as the system's bytes, its folder, and the name
  // the content has until the commit. A file made without a name has none
  // until then; `replacing` tells whether a file stood at the path.
  bool replacement = false;
  bool unnamed = false;
  bool replacing = false;
  std::string native;
  std::string folder;
  std::string temporary;
  Text path;  // as given, for the numbering of errors
  // What the new file gets: the former file's permission bits and owner, or
  // what creating a file gives.
  mode_t mode = 0666;
  uid_t owner = 0;
  gid_t group = 0;

  // The file that stands at the path, opened for reading when it can be,
  // and its status then: what is written is compared with it.
  UniqueFd former;
  struct stat formerStat {};

  // Makes the new file: without a name where the system can, seen by nobody
  // and leaving nothing behind if the process is killed; otherwise under a
  // hidden temporary name.
  void MakeTemporary() {
    if (CanNameUnnamedFiles()) {
      fd = UniqueFd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
      // A file system that cannot make such files says so in one of these ways.
      if (!fd.Valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        throw ErrnoToRunError(errno, path);
      }
      unnamed = fd.Valid();
    }
    if (!unnamed) {
      for (int attempt = 0;; ++attempt) {
        temporary = folder + '/' + TemporaryName();
        fd = UniqueFd(::open(temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                             replacing ? mode_t{0600} : mode));
        if (fd.Valid() || errno != EEXIST || attempt == 8) break;
      }
      if (!fd.Valid()) throw ErrnoToRunError(errno, path);
      // Held while the file is written, so that no later run takes it for a
      // leftover; the system lets go of it however this process ends.
      (void)::flock(fd.Get(), LOCK_EX | LOCK_NB);
    }
    if (replacing) {
      // An owner that cannot be given back leaves the page the writer's,
      // which is no reason to end the run. ("!" because the fortified
      // headers warn on an ignored result even through a cast to void.)
      if (owner != EffectiveUser() || group != EffectiveGroup()) (void)!::fchown(fd.Get(), owner, group);
      (void)::fchmod(fd.Get(), mode);
    }
  }

  // Closes the descriptor and, for a replacement, puts the content at the
  // path (`commit`) or drops it; gives the first failure's errno, or 0.
  int Finish(bool commit) {
    // Not held open over the rename: a file removed while it is open is
    // noted by the file system until it is closed, which costs each page.
    former = UniqueFd();
    if (!replacement) return Close(0);
    if (unnamed) return commit ? Close(NameUnnamed()) : Close(0);
    int failure = 0;
    // Flushed first only if kSyncBeforeRename says so. The folder is never
    // flushed after the rename: a crash may bring back the former page, which
    // is whole too.
    if (commit && kSyncBeforeRename && ::fsync(fd.Get()) != 0) failure = errno;
    // Some file systems report a failed write only at the close.
    failure = Close(failure);
    if (commit && failure == 0 && ::rename(temporary.c_str(), native.c_str()) != 0) failure = errno;
    if (!commit || failure != 0) ::unlink(temporary.c_str());
    return failure;
  }

 private:
  // Closes the descriptor; gives `failure`, or the close's own when there
  // was none before.
  int Close(int failure) {
    if (::close(fd.Release()) != 0 && errno != EINTR && failure == 0) failure = errno;
    return failure;
  }

  // Gives the file made without a name its path: linked there when nothing
  // stands there, otherwise linked beside it under a temporary name and
  // renamed over it. The file systems that make such files report no failed
  // write at the close, so the close may come after.
  int NameUnnamed() {
    if (kSyncBeforeRename && ::fsync(fd.Get()) != 0) return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    if (!replacing) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
      // Something came to stand at the path since it was looked at: it is
      // replaced, as what stood there when the page began would have been.
      if (errno != EEXIST) return errno;
    }
    for (int attempt = 0;; ++attempt) {
      temporary = folder + '/' + TemporaryName();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt == 8) return errno;
    }
    if (::rename(temporary.c_str(), native.c_str()) == 0) return 0;
    const int failure = errno;
    ::unlink(temporary.c_str());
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
  file->size = static_cast<int64_t>(st.st_size);
  return file;
}

FilePtr OpenReplacement(TextView path, bool readFormer) {
  FilePtr file(new File);
  file->replacement = true;
  file->path = Text(path);
  file->native = PathToNative(path);
  file->folder = FolderOf(file->native);
  const char* const native = file->native.c_str();

  // A look at what stands at the path comes first, without following a link
  // there. A page is only ever written over a regular file that has no other
  // name: a device or a pipe standing at the page's path is no page (writing
  // it would report a page that does not exist, or write onto a disk), and a
  // file with a second name (the text itself, or a file outside the folder)
  // is someone else's too, just as a link at the last component is never
  // followed. Replacing it needs the permission to write it.
  struct stat st {};
  file->replacing = ::lstat(native, &st) == 0;
  if (!file->replacing) {
    // A missing file is the usual case; a missing folder shows below.
    if (errno != ENOENT) throw ErrnoToRunError(errno, path);
  } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    Raise(err::kPathFileAccess);
  } else if (::access(native, W_OK) != 0) {
    throw ErrnoToRunError(errno, path);
  }

  // A new file gets what creating it gives (0666 less the umask); a
  // replacement the permission bits and, where the system lets this user,
  // the owner of the file it replaces.
  if (!file->replacing) {
    file->MakeTemporary();
    return file;
  }
  file->mode = static_cast<mode_t>(st.st_mode & 0777);
  file->owner = st.st_uid;
  file->group = st.st_gid;
  // The new file is made only when it is written: the folder must take it
  // all the same, as it is asked when the file is made at once.
  if (::access(file->folder.c_str(), W_OK | X_OK) != 0) throw ErrnoToRunError(errno, path);
  // The former file, for the comparison; one that cannot be read, or is no
  // longer the file looked at, is simply replaced.
  if (!readFormer) return file;
  UniqueFd former(::open(native, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (former.Valid() && ::fstat(former.Get(), &file->formerStat) == 0 &&
      file->formerStat.st_dev == st.st_dev && file->formerStat.st_ino == st.st_ino) {
    file->former = std::move(former);
  }
  return file;
}

std::optional<int64_t> FormerLength(const File& file) {
  if (!file.former.Valid()) return std::nullopt;
  return static_cast<int64_t>(file.formerStat.st_size);
}

size_t ReadFormer(const File& file, int64_t offset, std::span<char> bytes) {
  return ReadFrom(file.former.Get(), offset, bytes);
}

bool KeepFormer(File& file) {
  // Still the same file at the path, and not written since it was opened
  // (any write changes its status-change time, which nobody can set).
  const struct stat& then = file.formerStat;
  struct stat now {
  }, there{};
  if (!file.former.Valid() || ::fstat(file.former.Get(), &now) != 0 || now.st_size != then.st_size ||
      now.st_mtim.tv_sec != then.st_mtim.tv_sec || now.st_mtim.tv_nsec != then.st_mtim.tv_nsec ||
      now.st_ctim.tv_sec != then.st_ctim.tv_sec || now.st_ctim.tv_nsec != then.st_ctim.tv_nsec ||
      ::lstat(file.native.c_str(), &there) != 0 || there.st_dev != then.st_dev ||
      there.st_ino != then.st_ino) {
    return false;
  }
  // Now, so that an update run counts the page as current.
  if (::futimens(file.former.Get(), nullptr) != 0) return false;
  if (file.fd.Valid()) file.Finish(false);
  return true;
}

int64_t Length(const File& file) {
  if (file.size >= 0) return file.size;
  struct stat st {};
  if (::fstat(file.fd.Get(), &st) != 0) throw ErrnoToRunError(errno, u"");
  return static_cast<int64_t>(st.st_size);
}

size_t ReadAt(const File& file, int64_t offset, std::span<char> bytes) {
  return ReadFrom(file.fd.Get(), offset, bytes);
}

void Write(File& file, std::string_view bytes) {
  if (!file.fd.Valid()) file.MakeTemporary();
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
  if (!file->fd.Valid()) file->MakeTemporary();
  const int failure = file->Finish(true);
  if (failure == 0) return;
  // A replacement's failure is numbered by its path (a missing folder is
  // told from a missing file); a reader's close knows no path.
  throw ErrnoToRunError(failure, file->replacement ? TextView(file->path) : TextView());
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
                        st.st_uid == EffectiveUser() && Before(st.st_mtim, g_started) &&
                        ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
  if (leftover) ::unlinkat(folderFd, name, 0);
}

int64_t FileLen(TextView path) {
  struct stat st {};
  if (::stat(PathToNative(path).c_str(), &st) != 0) throw ErrnoToRunError(errno, path);
  return static_cast<int64_t>(st.st_size);
}

bool PathExists(TextView path) {
  struct stat st {};
  return ::stat(PathToNative(path).c_str(), &st) == 0;
}

}  // namespace quill
