#pragma once
// When a file was last modified, to the nanosecond the file system keeps.

#include <compare>
#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace quill {

struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

// The modification time of what `path` names, a link followed; none when it
// cannot be asked (no such file, no permission). Never raises.
std::optional<FileTime> ModifiedTime(TextView path);

}  // namespace quill
