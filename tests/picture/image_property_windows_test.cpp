// The probe against what Windows has: a picture another program holds
// without sharing, and names no code page can spell past 260 characters.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "image_property_fixture.h"
#include "picture/picture_fixtures.h"
#include "platform/run_error.h"
#include "support/files_windows.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::ImagePropertyTest;
using test::Results;

TEST_F(ImagePropertyTest, APictureHeldWithoutSharingIsPermissionDenied) {
  // A GIF is read first, so the all-zero result below shows a failed read leaves nothing of it.
  Read("ok.gif", test::Gif(5, 6, 0));
  dir_.Write("held.png", test::Png(7, 8, 8, 2));
  {
    // The hold lasts only to this block's end; the same path is read again after it.
    const test::HeldFile held(dir_.Path() / "held.png");
    EXPECT_EQ(ErrorOf(dir_.TextOf("held.png")), err::kPermissionDenied);
    EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
  }
  probe_.ReadImageInfo(dir_.TextOf("held.png"));
  // Colour type 2 with 8-bit samples: three samples, 3 × 8 = 24.
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kPng, 7, 8, 24, 1));
}

TEST_F(ImagePropertyTest, APictureNamedInChineseAndEmojiFarPastTheOldPathLimitIsRead) {
  // Folder names are appended until the native path reaches 300 units.
  fs::path folder = dir_.Path();
  while (folder.native().size() < 300) folder /= test::Utf8Path("相册 \U0001F4F7 abcdefghijklmnopqrstuvwxyz");
  test::MakeFolders(folder);
  const fs::path picture = folder / test::Utf8Path("照片 \U0001F600.jpg");
  test::WriteLong(picture, test::Soi() + test::ExifApp1(false, 6) + test::Frame(0xC0, 30, 40, 3));
  probe_.ReadImageInfo(test::TextOfPath(picture));
  // The frame stores height 30 before width 40; orientation 6 comes from the big-endian Exif
  // segment.
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kJpeg, 40, 30, 24, 6));
}

}  // namespace
}  // namespace quill
