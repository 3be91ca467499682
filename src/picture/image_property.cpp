#include "picture/image_property.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "picture/picture_probe.h"
#include "platform/run_error.h"
#include "platform/unique_fd.h"

namespace quill {
namespace {

// The picture's file, open for the one call. The first read and, for the rare
// JPEG whose frame header lies further on, the reads of the continued walk go
// through the same descriptor; it is closed on every way out of the call.
class PictureFile final : public ByteSource {
 public:
  explicit PictureFile(TextView path)
      : path_(path), fd_(::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    // Non-blocking, so that opening a pipe returns at once. Only a regular
    // file (or a device that acts like one) can be read at an offset: reading
    // a pipe fails with ESPIPE and a folder with EISDIR, both error 75, so no
    // separate type test is needed.
    if (!fd_.Valid()) throw ErrnoToRunError(errno, path);
  }

  size_t ReadAt(int64_t offset, std::span<uint8_t> out) override {
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_.Get(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw ErrnoToRunError(errno, path_);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

 private:
  TextView path_;
  UniqueFd fd_;
};

}  // namespace

void ImageProperty::ReadImageInfo(TextView sFileName) {
  width_ = 0;
  height_ = 0;
  depth_ = 0;
  imageType_ = kNone;
  orientation_ = 1;

  PictureFile file(sFileName);
  const auto head = std::make_unique_for_overwrite<uint8_t[]>(kHeadSize);
  const size_t got = file.ReadAt(0, {head.get(), kHeadSize});
  // A short file reads as zeros past its end.
  std::fill(head.get() + got, head.get() + kHeadSize, uint8_t{0});
  ProbeResult r = PictureProbe::Head(std::span<const uint8_t, kHeadSize>(head.get(), kHeadSize));
  PictureProbe::Continue(r, file);

  width_ = r.width;
  height_ = r.height;
  imageType_ = r.imageType;
  if (r.depth > 255) Raise(err::kOverflow);
  depth_ = static_cast<uint8_t>(r.depth);
  orientation_ = r.orientation;
}

}  // namespace quill
