#pragma once
// A file opened for reading alone, for a reader that needs no file number
// (the picture probe): closed when the value goes, on every way out.

#include <cstdint>
#include <span>

#include "platform/text.h"

namespace quill {

class ReadOnlyFile {
 public:
  // Opens `path`; the system's error raises as RunError. Opening a pipe
  // returns at once; reading anything that cannot be read at an offset (a
  // pipe, a folder) raises error 75.
  explicit ReadOnlyFile(TextView path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // One read of up to `out.size()` bytes at `offset`; gives how many it got,
  // which may be fewer although the file goes on.
  size_t ReadOnce(int64_t offset, std::span<uint8_t> out);
  // Reads at `offset` until `out` is full or the file ends; gives how many.
  size_t ReadAt(int64_t offset, std::span<uint8_t> out);

 private:
  Text path_;
  intptr_t handle_;  // the system's descriptor or handle
};

}  // namespace quill
