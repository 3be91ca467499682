#pragma once
// Quick ways to put entries into a test tree: empty files without a stream
// (tests make tens of thousands of them) and the special entries a listing
// has to leave out; and a matcher for the errors a listing or walk raises.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/run_error.h"

namespace quill::test {

inline void Touch(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::close(fd) != 0) throw std::runtime_error("cannot create " + file.string());
}

inline void MakePipe(const std::filesystem::path& file) {
  if (::mkfifo(file.c_str(), 0644) != 0) throw std::runtime_error("cannot make pipe " + file.string());
}

// Matches a step (a callable) that raises RunError `number`.
inline auto RaisesRunError(int32_t number) {
  return testing::Throws<RunError>(testing::Property(&RunError::Number, number));
}

}  // namespace quill::test
