// The picture probe on any bytes: results within their ranges, the continued
// walk bounded by the file, and no read outside the bytes the probe holds
// (the address sanitizer sees every read).

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "fuzz/fuzz_input.h"
#include "picture/picture_probe.h"

using namespace quill;

namespace {

// The fuzzed bytes as a file: the first kHeadSize of them are the head, the
// whole input is what the continued walk may read.
class MemoryFile : public ByteSource {
 public:
  MemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t ReadAt(int64_t offset, std::span<uint8_t> out) override {
    QUILL_FUZZ_CHECK(offset >= 0);
    ++reads;
    if (static_cast<size_t>(offset) >= size_) return 0;
    const size_t n = std::min(out.size(), size_ - static_cast<size_t>(offset));
    std::memcpy(out.data(), data_ + offset, n);
    return n;
  }
  size_t reads = 0;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The head lives in a buffer of exactly its size, so that a read past it is
  // caught, zero past the end of the input.
  auto head = std::make_unique<uint8_t[]>(kHeadSize);
  std::memcpy(head.get(), data, std::min(size, kHeadSize));
  ProbeResult result = PictureProbe::Head(std::span<const uint8_t, kHeadSize>(head.get(), kHeadSize));
  if (result.resumes) {
    MemoryFile file(data, size);
    PictureProbe::Continue(result, file);
    QUILL_FUZZ_CHECK(file.reads <= size + 2);
  }
  QUILL_FUZZ_CHECK(result.imageType >= 0 && result.imageType <= 4);
  QUILL_FUZZ_CHECK(result.width >= 0 && result.width <= 65535);
  QUILL_FUZZ_CHECK(result.height >= 0 && result.height <= 65535);
  QUILL_FUZZ_CHECK(result.depth >= 0 && result.depth <= 255 * 8);
  QUILL_FUZZ_CHECK(result.orientation >= 1 && result.orientation <= 8);
  if (result.imageType == 0) QUILL_FUZZ_CHECK(result.width == 0 && result.height == 0 && result.depth == 0);
  return 0;
}
