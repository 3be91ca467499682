#pragma once
// The picture probe: format, size and depth of a GIF, JPEG, PNG or BMP from
// its first bytes, whatever the file's extension.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/picture_probe.h"
#include "platform/text.h"

namespace quill {

class ImageProperty {
 public:
  static constexpr int32_t kNone = kImageNone, kGif = kImageGif, kJpeg = kImageJpeg, kPng = kImagePng,
                           kBmp = kImageBmp;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint8_t Depth() const { return depth_; }
  int32_t ImageType() const { return imageType_; }
  // EXIF orientation 1 to 8 of a JPEG (1 when absent); Width and Height stay
  // as stored.
  int32_t Orientation() const { return orientation_; }

  // Sets all results afresh for the file at `sFileName`. Open and read errors,
  // and a depth above 255 (error 6), pass on as RunError.
  void ReadImageInfo(TextView sFileName);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t depth_ = 0;
  int32_t imageType_ = 0;
  int32_t orientation_ = 1;

  // What a call reads first; it reads on only when the results need more.
  static constexpr size_t kFirstRead = 4096;
  // The header buffer, kept for the probe's life so that a run of pictures
  // takes no fresh memory for it.
  std::unique_ptr<uint8_t[]> head_;
};

}  // namespace quill
