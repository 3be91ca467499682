/*
 * Reads a path's modification time to the nanosecond, following links, or gives none when stat
 * fails.
 */
#include "platform/file_time.h"

#include <sys/stat.h>

#include <string>

namespace quill {

std::optional<FileTime> ModifiedTime(TextView path) {
  const std::string native = PathToNative(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return std::nullopt;
  return FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace quill
