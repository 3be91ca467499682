/*
 * Builds run-time errors. The table gives each known number its Simplified Chinese description.
 * MakeRunError and Raise pair a number with that description, and the constructor precomputes the
 * what() text.
 */
#include "platform/run_error.h"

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
    // Any number the table lacks, such as 1000, gets this general description.
    default: return u"应用程序定义的错误或对象定义的错误";
  }
}

RunError MakeRunError(int32_t number, TextView source) {
  return RunError(number, Text(source), ErrorDescription(number));
}

void Raise(int32_t number, TextView source) { throw MakeRunError(number, source); }

}  // namespace quill
