#pragma once
// RunError is the one error that crosses the core: a run-time error number
// with its source and a Simplified Chinese description. The run's single
// handler reports it by number and description.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/text.h"

namespace quill {

// The run-time error numbers the tool meets.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kBadFileNameOrNumber = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kDeviceIo = 57;
inline constexpr int32_t kFileAlreadyExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kTooManyFiles = 67;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
}  // namespace err

class RunError : public std::exception {
 public:
  RunError(int32_t number, Text source, Text description);

  int32_t Number() const noexcept { return number_; }
  const Text& Source() const noexcept { return source_; }
  const Text& Description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  Text source_;
  Text description_;
  std::string what_;
};

// The description of a run-time error number ("应用程序定义的错误或对象定义的错误" for
// numbers the table does not know).
Text ErrorDescription(int32_t number);

// An error with the standard description of its number.
RunError MakeRunError(int32_t number, TextView source = u"Quillmere");
[[noreturn]] void Raise(int32_t number, TextView source = u"Quillmere");

}  // namespace quill
