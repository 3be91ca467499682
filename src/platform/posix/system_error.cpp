#include "platform/posix/system_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace quill {
namespace {

// A missing file is error 53 only when its folder is there; otherwise the path
// itself is wrong (76).
bool ParentExists(TextView path) {
  const auto slash = path.find_last_of(kSep);
  if (slash == TextView::npos) return true;  // relative name in the current folder
  const std::string parent = PathToNative(path.substr(0, slash == 0 ? 1 : slash));
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

RunError ErrnoToRunError(int errno_value, TextView path) {
  switch (errno_value) {
    case ENOENT: return MakeRunError(ParentExists(path) ? err::kFileNotFound : err::kPathNotFound);
    case ENOTDIR: return MakeRunError(err::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return MakeRunError(err::kPermissionDenied);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return MakeRunError(err::kDiskFull);
    case EIO: return MakeRunError(err::kDeviceIo);
    case ENOMEM: return MakeRunError(err::kOutOfMemory);
    case EMFILE:
    case ENFILE: return MakeRunError(err::kTooManyFiles);
    case ENAMETOOLONG: return MakeRunError(err::kBadFileNameOrNumber);
    default: return MakeRunError(err::kPathFileAccess);  // EISDIR, ELOOP, ENXIO, EBADF, ...
  }
}

}  // namespace quill
