/*
 * Fills a buffer by repeated single reads, since one read may give fewer bytes than asked.
 */
#include "platform/read_only_file.h"

namespace quill {

size_t ReadOnlyFile::ReadAt(int64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t got = ReadOnce(offset + static_cast<int64_t>(done), out.subspan(done));
    // Zero means the file ended; the count so far is returned.
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace quill
