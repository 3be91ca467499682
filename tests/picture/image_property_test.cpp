// ImageProperty on real files: the first read, errors passed on with the
// results as they stand, and a call's results never leaking into the next.

#include "picture/image_property.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <tuple>

#include "image_property_fixture.h"
#include "picture/picture_fixtures.h"
#include "picture/picture_probe.h"
#include "platform/run_error.h"
#include "support/case_name.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::Bytes;
using test::Filler;
using test::Frame;
using test::Soi;

using test::ImagePropertyTest;
using test::Results;

// A probe that has read nothing reports zeros, with orientation 1.
TEST_F(ImagePropertyTest, StartsAtZero) {
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
}

// Each file is named for another format and still reported as what its bytes hold; the PNG's 2 MiB
// tail of filler does not change its results.
TEST_F(ImagePropertyTest, FormatComesFromTheBytesNotTheName) {
  Read("a.png", test::Gif(320, 240, 0xF7));
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kGif, 320, 240, 8, 1));
  Read("b.jpg", test::Bmp(800, 600, 24));
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kBmp, 800, 600, 24, 1));
  Read("c.txt", test::Png(640, 480, 8, 2) + Bytes(2 << 20, 'p'));
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kPng, 640, 480, 24, 1));
}

// Bytes past the end count as zero: an empty file has no format, and the three bytes GIF are
// enough for the type while width and height read as 0 and depth as 1.
TEST_F(ImagePropertyTest, EmptyAndShortFilesReadAsZerosPastTheirEnd) {
  Read("empty.gif", "");
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
  Read("three.gif", "GIF");
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kGif, 0, 0, 1, 1));
}

// PNG colour type 7 is outside the table, so the whole result is zero and nothing of the JPEG
// before it, orientation 6 included, stays.
TEST_F(ImagePropertyTest, ASecondCallReportsOnlyItsOwnFile) {
  Read("photo.jpg", Soi() + test::ExifApp1(false, 6) + Frame(0xC0, 3024, 4032, 3));
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kJpeg, 4032, 3024, 24, 6));
  Read("other.png", test::Png(10, 20, 8, 7));  // colour type outside the table
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
  Read("gif.gif", test::Gif(5, 6, 0));
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kGif, 5, 6, 1, 1));
}

TEST_F(ImagePropertyTest, FrameHeaderBehindLargeSegmentsIsFoundInTheFile) {
  const size_t open = test::OpenFileCount();
  // The frame header lies beyond 1300 KiB of segments, so it must be found by reading on in the
  // file.
  Read("large.jpg", Soi() + test::ExifApp1(true, 8) + Filler(1300 * 1024) + Frame(0xC2, 480, 640, 3) +
                        test::Sos() + Bytes(1000, 'd') + test::Eoi());
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kJpeg, 640, 480, 24, 8));
  // A zero byte where the next segment should begin stops the search and leaves all results zero.
  Read("damaged.jpg", Soi() + Filler(70 * 1024) + Bytes(1, '\0') + Frame(0xC0, 480, 640, 3));
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
  // Both reads, the failed search included, must close their file.
  EXPECT_EQ(test::OpenFileCount(), open);
}

// The probe reads a small head first and reads on only when the results need
// more; they are always those of the full head, zero past the end of the
// file, whatever the call before left in the probe's buffer.
TEST_F(ImagePropertyTest, ResultsAreThoseOfTheFullHeadWhateverWasReadFirst) {
  std::vector<std::pair<std::string, Bytes>> pictures;
  // The filler lengths move the frame header a few bytes at a time, and once far out at 9000.
  for (const size_t filler : {4070, 4084, 4088, 4092, 4096, 4100, 9000})
    pictures.emplace_back("frame after " + std::to_string(filler), Soi() + Filler(filler) + Frame(0xC0, 480, 640, 3) + test::Sos());
  pictures.emplace_back("exif after the frame",
                        Soi() + Frame(0xC0, 480, 640, 3) + Filler(4090) + test::ExifApp1(true, 6) + test::Sos());
  pictures.emplace_back("start of image late", Bytes(5000, 'x') + Soi() + Frame(0xC0, 48, 64, 1));
  pictures.emplace_back("no format", Bytes(10000, 'x'));
  pictures.emplace_back("short jpeg", Soi() + test::App0());
  pictures.emplace_back("short png", test::Png(7, 9, 8, 6).substr(0, 24));

  // The stale file, at least kHeadSize bytes of 111 x 222 frames, fills the probe's buffer, so any
  // byte it leaves behind would show in the next results.
  Bytes stale = Soi();
  while (stale.size() < kHeadSize) stale += Frame(0xC0, 111, 222, 3);
  for (const auto& [name, bytes] : pictures) {
    Read("stale.jpg", stale);
    ASSERT_EQ(probe_.ImageType(), ImageProperty::kJpeg);
    Read("p.jpg", bytes);
    // The expected results come from PictureProbe::Head on the file's first kHeadSize bytes,
    // zero-padded, and must need no further reading.
    std::vector<uint8_t> head(kHeadSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kHeadSize), head.begin());
    const ProbeResult full = PictureProbe::Head(std::span<const uint8_t, kHeadSize>(head.data(), kHeadSize));
    ASSERT_FALSE(full.resumes) << name;
    EXPECT_EQ(Results(probe_), std::tuple(full.imageType, full.width, full.height, full.depth, full.orientation))
        << name;
  }
}

// A depth too large raises kOverflow and the results stay as far as they got: the PNG keeps only
// its type, the JPEGs their size, and depth falls to 0 and orientation to 1 even after Exif
// orientation 6.
TEST_F(ImagePropertyTest, DepthOverflowRaises6WithTheResultsSoFar) {
  dir_.Write("deep.png", test::Png(640, 480, 100, 2));
  EXPECT_EQ(ErrorOf(dir_.TextOf("deep.png")), err::kOverflow);
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kPng, 0, 0, 0, 1));

  dir_.Write("deep.jpg", Soi() + test::ExifApp1(true, 6) + Frame(0xC0, 480, 640, 40));
  EXPECT_EQ(ErrorOf(dir_.TextOf("deep.jpg")), err::kOverflow);
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kJpeg, 640, 480, 0, 1));

  // Here the frame lies 100000 bytes in, so the overflow comes from the part read after the head.
  dir_.Write("far.jpg", Soi() + Filler(100000) + Frame(0xC0, 480, 640, 32));
  EXPECT_EQ(ErrorOf(dir_.TextOf("far.jpg")), err::kOverflow);
  EXPECT_EQ(Results(probe_), std::tuple(ImageProperty::kJpeg, 640, 480, 0, 1));
}

TEST_F(ImagePropertyTest, OpenErrorsPassOnWithResultsZero) {
  Read("ok.gif", test::Gif(5, 6, 0));
  // A failed open resets the results left by the GIF read just before.
  EXPECT_EQ(ErrorOf(dir_.TextOf("missing.gif")), err::kFileNotFound);
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));

  Read("ok.gif", test::Gif(5, 6, 0));
  EXPECT_EQ(ErrorOf(dir_.TextOf("no-folder/x.gif")), err::kPathNotFound);
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));

  // A folder with a picture's name raises kPathFileAccess.
  dir_.MakeDir("folder.gif");
  EXPECT_EQ(ErrorOf(dir_.TextOf("folder.gif")), err::kPathFileAccess);
}

// Pictures written by a real encoder: the fuzzing seeds.
struct SeedCase {
  const char* name;
  const char* file;
  int32_t type, width, height, depth, orientation;
};

class SeedPicture : public testing::TestWithParam<SeedCase> {};

TEST_P(SeedPicture, IsReadAsItsEncoderWroteIt) {
  const SeedCase& c = GetParam();
  // Seed files are found next to this source through __FILE__, in the fuzz corpus two folders up.
  const auto file = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus/picture" / c.file;
  ImageProperty probe;
  probe.ReadImageInfo(test::TextOfPath(file));
  EXPECT_EQ(Results(probe), std::tuple(c.type, c.width, c.height, c.depth, c.orientation));
}

INSTANTIATE_TEST_SUITE_P(
    Encoded, SeedPicture,
    testing::Values(SeedCase{"Gif", "tiny.gif", ImageProperty::kGif, 5, 3, 1, 1},
                    SeedCase{"PngRgb", "rgb.png", ImageProperty::kPng, 5, 3, 24, 1},
                    SeedCase{"PngPalette", "palette.png", ImageProperty::kPng, 5, 3, 8, 1},
                    SeedCase{"PngGreyAlpha", "grey-alpha.png", ImageProperty::kPng, 4, 4, 16, 1},
                    SeedCase{"Bmp", "tiny.bmp", ImageProperty::kBmp, 6, 2, 24, 1},
                    SeedCase{"BmpTopDown", "top-down.bmp", ImageProperty::kBmp, 6, 2, 24, 1},
                    SeedCase{"JpegGrey", "baseline.jpg", ImageProperty::kJpeg, 7, 5, 8, 1},
                    SeedCase{"JpegProgressive", "progressive.jpg", ImageProperty::kJpeg, 7, 5, 24, 1},
                    SeedCase{"JpegExifOrientation6", "oriented.jpg", ImageProperty::kJpeg, 7, 5, 24, 6}),
    test::CaseName());

}  // namespace
}  // namespace quill
