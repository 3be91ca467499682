#include "platform/run_error.h"

#include <sys/stat.h>

#include <cerrno>

namespace quill {

RunError::RunError(int32_t number, Text source, Text description)
    : number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      what_(ToUtf8(description_) + " (" + std::to_string(number) + ")") {}

Text ErrorDescription(int32_t number) {
  switch (number) {
    case err::kInvalidCall: return u"无效的过程调用或参数";
    case err::kOverflow: return u"溢出";
    case err::kOutOfMemory: return u"内存不足";
    case err::kSubscriptOutOfRange: return u"下标越界";
    case err::kBadFileNameOrNumber: return u"错误的文件名或文件号";
    case err::kFileNotFound: return u"文件未找到";
    case err::kFileAlreadyOpen: return u"文件已打开";
    case err::kDeviceIo: return u"设备 I/O 错误";
    case err::kFileAlreadyExists: return u"文件已存在";
    case err::kDiskFull: return u"磁盘已满";
    case err::kTooManyFiles: return u"打开的文件过多";
    case err::kPermissionDenied: return u"没有权限";
    case err::kPathFileAccess: return u"路径/文件访问错误";
    case err::kPathNotFound: return u"路径未找到";
    default: return u"应用程序定义的错误或对象定义的错误";
  }
}

RunError MakeRunError(int32_t number, TextView source) {
  return RunError(number, Text(source), ErrorDescription(number));
}

void Raise(int32_t number, TextView source) { throw MakeRunError(number, source); }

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
