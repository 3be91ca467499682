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

  // One read of up to `out.size()` bytes at `offset`; gives how many it got,
  // which may be fewer although the file goes on.
  size_t ReadOnce(int64_t offset, std::span<uint8_t> out) {
    for (;;) {
      const ssize_t got = ::pread(fd_.Get(), out.data(), out.size(), static_cast<off_t>(offset));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw ErrnoToRunError(errno, path_);
    }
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
  if (!head_) head_ = std::make_unique<uint8_t[]>(kHeadSize);  // zeros
  uint8_t* const b = head_.get();
  const std::span<const uint8_t, kHeadSize> head(b, kHeadSize);
  // A small head first, in one read: the size of a PNG, GIF or BMP and most
  // JPEG frame headers stand in it. Whatever the buffer holds past it, from
  // this call or an earlier one, counts only if the results reach past it.
  size_t got = file.ReadOnce(0, {b, kFirstRead});
  size_t reach = 0;
  ProbeResult r = PictureProbe::Head(head, &reach);
  if (reach > got) {
    // They do: read on to the full head, zeros past the end of the file, and
    // look again.
    got += file.ReadAt(static_cast<int64_t>(got), {b + got, kHeadSize - got});
    std::fill(b + got, b + kHeadSize, uint8_t{0});
    r = PictureProbe::Head(head);
  }
  PictureProbe::Continue(r, file);

  width_ = r.width;
  height_ = r.height;
  imageType_ = r.imageType;
  if (r.depth > 255) Raise(err::kOverflow);
  depth_ = static_cast<uint8_t>(r.depth);
  orientation_ = r.orientation;
}

}  // namespace quill
