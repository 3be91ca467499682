#include "picture/image_property.h"

#include <algorithm>
#include <memory>

#include "picture/picture_probe.h"
#include "platform/read_only_file.h"
#include "platform/run_error.h"

namespace quill {
namespace {

// The picture's file, open for the one call. The first read and, for the rare
// JPEG whose frame header lies further on, the reads of the continued walk go
// through the same file; it is closed on every way out of the call.
class PictureFile final : public ByteSource {
 public:
  explicit PictureFile(TextView path) : file_(path) {}

  size_t ReadOnce(int64_t offset, std::span<uint8_t> out) { return file_.ReadOnce(offset, out); }
  size_t ReadAt(int64_t offset, std::span<uint8_t> out) override { return file_.ReadAt(offset, out); }

 private:
  ReadOnlyFile file_;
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
