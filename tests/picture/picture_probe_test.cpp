// The probe's reading of bytes, driven from memory: what the first bytes give,
// and the JPEG walk that goes on in the file past them.

#include "picture/picture_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "picture/image_property.h"
#include "picture/picture_fixtures.h"
#include "support/case_name.h"

namespace quill {
namespace {

using test::App0;
using test::Bytes;
using test::Eoi;
using test::ExifApp1;
using test::ExifTiff;
using test::Filler;
using test::Frame;
using test::Of;
using test::Put;
using test::Segment;
using test::Soi;
using test::Sos;

constexpr int32_t kNone = ImageProperty::kNone, kGif = ImageProperty::kGif, kJpeg = ImageProperty::kJpeg,
                  kPng = ImageProperty::kPng, kBmp = ImageProperty::kBmp;

// A file in memory that counts what the walk reads of it.
class MemoryFile : public ByteSource {
 public:
  explicit MemoryFile(const Bytes& bytes) : bytes_(bytes) {}

  size_t ReadAt(int64_t offset, std::span<uint8_t> out) override {
    ++reads;
    const auto at = static_cast<size_t>(offset);
    if (offset < 0 || at >= bytes_.size()) return 0;
    const size_t n = std::min(out.size(), bytes_.size() - at);
    std::memcpy(out.data(), bytes_.data() + at, n);
    bytesRead += n;
    return n;
  }

  int reads = 0;
  size_t bytesRead = 0;

 private:
  const Bytes& bytes_;
};

struct Probed {
  ProbeResult head;    // what the first bytes alone gave
  ProbeResult result;  // after the walk in the file
  int reads;
  size_t bytesRead;
};

// What ImageProperty does, without a file: the first bytes zero-filled to the
// buffer's size, then the walk in the whole file.
Probed Probe(const Bytes& file) {
  std::vector<uint8_t> head(kHeadSize, 0);
  std::copy_n(file.begin(), std::min(file.size(), kHeadSize), head.begin());
  Probed out{};
  out.head = PictureProbe::Head(std::span<const uint8_t, kHeadSize>(head.data(), kHeadSize));
  out.result = out.head;
  MemoryFile source(file);
  PictureProbe::Continue(out.result, source);
  out.reads = source.reads;
  out.bytesRead = source.bytesRead;
  return out;
}

auto Results(const ProbeResult& r) {
  return std::tuple(r.imageType, r.width, r.height, r.depth, r.orientation);
}

struct HeadCase {
  const char* name;
  Bytes bytes;
  int32_t type, width, height, depth;
};

class FirstBytes : public testing::TestWithParam<HeadCase> {};

TEST_P(FirstBytes, GiveFormatSizeAndDepth) {
  const HeadCase& c = GetParam();
  const Probed p = Probe(c.bytes);
  EXPECT_EQ(Results(p.result), std::tuple(c.type, c.width, c.height, c.depth, 1));
  EXPECT_FALSE(p.head.resumes);
  EXPECT_EQ(p.reads, 0);
}

// A small JFIF-style JPEG: an application segment, a quantisation table and
// the frame header at 89.
const Bytes kExampleJpeg = Soi() + Segment(0xE0, 14) + Segment(0xDB, 65) +
                           Of({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03});

INSTANTIATE_TEST_SUITE_P(
    TypicalHeaders, FirstBytes,
    testing::Values(
        HeadCase{
            "Png",
            Put(Put(Put(Of({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), 16, Of({0, 0, 0x02, 0x80})), 20,
                    Of({0, 0, 0x01, 0xE0})),
                24, Of({0x08, 0x02})),
            kPng, 640, 480, 24},
        HeadCase{"Gif", Of({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x40, 0x01, 0xF0, 0x00, 0xF7}), kGif, 320,
                 240, 8},
        HeadCase{"Bmp",
                 Put(Put(Put(Of({0x42, 0x4D}), 18, Of({0x20, 0x03, 0, 0})), 22, Of({0x58, 0x02, 0, 0})), 28,
                     Of({0x18, 0})),
                 kBmp, 800, 600, 24},
        HeadCase{"Jpeg", kExampleJpeg, kJpeg, 640, 480, 24}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Signatures, FirstBytes,
    testing::Values(HeadCase{"EmptyFile", "", kNone, 0, 0, 0},
                    HeadCase{"ThreeByteGifReadsZerosPastTheEnd", "GIF", kGif, 0, 0, 1},
                    HeadCase{"GifDepthIsTheTableSizeField", test::Gif(1, 2, 0x80), kGif, 1, 2, 1},
                    HeadCase{"PngGrey16", test::Png(10, 20, 16, 0), kPng, 10, 20, 16},
                    HeadCase{"PngPaletteIsAlways8", test::Png(10, 20, 16, 3), kPng, 10, 20, 8},
                    HeadCase{"PngGreyAlpha", test::Png(10, 20, 8, 4), kPng, 10, 20, 16},
                    HeadCase{"PngRgba", test::Png(10, 20, 8, 6), kPng, 10, 20, 32},
                    HeadCase{"PngColourType1IsNotPng", test::Png(10, 20, 8, 1), kNone, 0, 0, 0},
                    HeadCase{"PngColourType5IsNotPng", test::Png(10, 20, 8, 5), kNone, 0, 0, 0},
                    HeadCase{"PngColourType7IsNotPng", test::Png(10, 20, 8, 7), kNone, 0, 0, 0},
                    HeadCase{"PngColourType7ScannedForJpeg",
                             test::Png(10, 20, 8, 7) + Soi() + Frame(0xC0, 3, 4, 1), kJpeg, 4, 3, 8},
                    HeadCase{"PngWidthLow16Bits", test::Png(70000, 5, 8, 2), kPng, 4464, 5, 24},
                    HeadCase{"PngRgb85BitsIs255", test::Png(1, 1, 85, 2), kPng, 1, 1, 255},
                    HeadCase{"BmpBottomUp", test::Bmp(800, 600, 24), kBmp, 800, 600, 24},
                    HeadCase{"BmpTopDownGivesAbsoluteHeight", test::Bmp(800, -600, 32), kBmp, 800, 600, 32},
                    HeadCase{"BmpTopDownLow16Bits", test::Bmp(5, -70000, 8), kBmp, 5, 4464, 8},
                    HeadCase{"BmpWidthLow16Bits", test::Bmp(70000, 1, 1), kBmp, 4464, 1, 1},
                    HeadCase{"BmpBitCountLowByteUnchecked", test::Bmp(1, 1, 0x1234), kBmp, 1, 1, 0x34},
                    HeadCase{"BmpSignatureAlone", "BM", kBmp, 0, 0, 0},
                    HeadCase{"NoKnownSignature", "RIFF....WEBPVP8 ", kNone, 0, 0, 0}),
    test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    JpegWalk, FirstBytes,
    testing::Values(
        HeadCase{"AfterTenBytesOfOtherData", Bytes(10, 'z') + kExampleJpeg, kJpeg, 640, 480, 24},
        HeadCase{"FillBytesPassedOneByOne",
                 Soi() + Of({0xFF, 0xFF, 0xFF}) + App0() + Of({0xFF, 0xFF}) + Frame(0xC0, 2, 3, 3), kJpeg, 3,
                 2, 24},
        HeadCase{"ThumbnailSegmentSkippedWhole",
                 Soi() + Segment(0xE1, Soi() + Frame(0xC0, 120, 160, 3) + Eoi()) + Frame(0xC0, 3024, 4032, 3),
                 kJpeg, 4032, 3024, 24},
        HeadCase{"HuffmanAndConditioningSkipped",
                 Soi() + Segment(0xC4, 30) + Segment(0xCC, 2) + Segment(0xC8, 4) + Frame(0xC2, 7, 9, 1),
                 kJpeg, 9, 7, 8},
        HeadCase{"EveryFrameCode", Soi() + Frame(0xCF, 1, 2, 4), kJpeg, 2, 1, 32},
        HeadCase{"FrameAt65524InTheFirstRead", Soi() + Filler(65524 - 2) + Frame(0xC0, 100, 200, 3), kJpeg,
                 200, 100, 24},
        HeadCase{"NoFrameBeforeTheEnd", Soi() + App0() + Sos() + Eoi(), kNone, 0, 0, 0},
        HeadCase{"StartOfImageAloneIsNothing", Soi() + Of({0xFF}), kNone, 0, 0, 0},
        // Depths are computed in 16 bits; ImageProperty raises error 6 above 255.
        HeadCase{"PngRgbOverflowLeavesSize0", test::Png(9, 9, 86, 2), kPng, 0, 0, 258},
        HeadCase{"PngGreyAlphaOverflow", test::Png(9, 9, 128, 4), kPng, 0, 0, 256},
        HeadCase{"PngRgbaOverflow", test::Png(9, 9, 64, 6), kPng, 0, 0, 256},
        HeadCase{"Jpeg31ComponentsFit", Soi() + Frame(0xC0, 5, 6, 31), kJpeg, 6, 5, 248},
        HeadCase{"Jpeg32ComponentsOverflowWithSizeSet", Soi() + Frame(0xC0, 5, 6, 32), kJpeg, 6, 5, 256}),
    test::CaseName());

// A frame header past the first read is found by going on with the same walk
// in the file.
struct WalkCase {
  const char* name;
  Bytes bytes;
  int32_t width, height;  // 0 when the walk must give up
};

class ContinuedWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ContinuedWalk, FindsTheFrameOrGivesUpWithinTheFile) {
  const WalkCase& c = GetParam();
  const Probed p = Probe(c.bytes);
  EXPECT_TRUE(p.head.resumes);
  EXPECT_EQ(Results(p.head), Results(ProbeResult{}));
  const int32_t type = c.width == 0 ? kNone : kJpeg;
  const int32_t depth = c.width == 0 ? 0 : 24;
  EXPECT_EQ(Results(p.result), std::tuple(type, c.width, c.height, depth, 1));
  // Only each segment's head and the frame header are read: at most a page per
  // segment of up to 64 KiB, never the whole file.
  const auto pages = static_cast<size_t>(c.bytes.size() / 65536 + 2);
  EXPECT_LE(static_cast<size_t>(p.reads), pages);
  EXPECT_LE(p.bytesRead, pages * 4096);
}

const Bytes kPast64K = Soi() + App0() + Filler(70 * 1024);

INSTANTIATE_TEST_SUITE_P(
    PastTheFirstRead, ContinuedWalk,
    testing::Values(
        WalkCase{"FrameAt65525", Soi() + Filler(65525 - 2) + Frame(0xC0, 100, 200, 3), 200, 100},
        WalkCase{"JumpPastTheFirstRead", Soi() + Filler(65600) + Frame(0xC1, 1, 2, 3), 2, 1},
        WalkCase{"Behind70KiBOfApplicationData", kPast64K + Frame(0xC0, 3024, 4032, 3), 4032, 3024},
        WalkCase{"Behind1_3MiBOfApplicationData",
                 Soi() + Filler(1300 * 1024, 0xED) + Segment(0xDB, 65) + Frame(0xC2, 480, 640, 3) + Sos() +
                     Bytes(5000, 'd') + Eoi(),
                 640, 480},
        WalkCase{"FillBytesAcrossTheFirstReadsEnd",
                 Soi() + Filler(65518) + Bytes(20, '\xFF') + Frame(0xC0, 1, 2, 3), 2, 1},
        WalkCase{"LengthBelowTwo", kPast64K + Of({0xFF, 0xE3, 0x00, 0x01}) + Frame(0xC0, 1, 2, 3), 0, 0},
        WalkCase{"LengthZero", kPast64K + Of({0xFF, 0xE3, 0x00, 0x00}) + Frame(0xC0, 1, 2, 3), 0, 0},
        WalkCase{"NoMarkerAfterASegment", kPast64K + Of({0x00}) + Frame(0xC0, 1, 2, 3), 0, 0},
        WalkCase{"RestartCodeTakenAsSegmentHead", kPast64K + Of({0xFF, 0xD0}) + Frame(0xC0, 1, 2, 3), 0, 0},
        WalkCase{"LengthPastTheEnd", kPast64K + Of({0xFF, 0xE3, 0xFF, 0xFF}) + Bytes(100, 'x'), 0, 0},
        WalkCase{"FrameHeaderCutShort", kPast64K + Of({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01}), 0, 0},
        WalkCase{"EndsOnASegmentsLastByte", kPast64K, 0, 0}),
    test::CaseName());

TEST(ContinuedWalkTest, OnlyAChainOfSegmentsGoesOn) {
  // Loose data at the end of the first read: the walk was no longer on a chain.
  const Probed loose = Probe(Soi() + App0() + Bytes(70 * 1024, 'a') + Frame(0xC0, 1, 2, 3));
  EXPECT_FALSE(loose.head.resumes);
  // No start of image at all.
  const Probed none = Probe(Bytes(70 * 1024, 'a') + Soi() + Frame(0xC0, 1, 2, 3));
  EXPECT_FALSE(none.head.resumes);
  for (const Probed& p : {loose, none}) {
    EXPECT_EQ(Results(p.result), Results(ProbeResult{}));
    EXPECT_EQ(p.reads, 0);
  }
}

TEST(ContinuedWalkTest, FillBytesEndWithTheFile) {
  // A damaged file of fill bytes after its first segments still ends with the
  // file, reading each byte once.
  const Bytes file = kPast64K + Bytes(1 << 20, '\xFF');
  const Probed p = Probe(file);
  EXPECT_EQ(Results(p.result), Results(ProbeResult{}));
  EXPECT_LE(p.bytesRead, file.size());
}

// The EXIF orientation, from the first Exif APP1 segment in the first read,
// wherever it stands among the segments.
struct ExifCase {
  const char* name;
  Bytes bytes;
  int32_t orientation;
};

class ExifOrientation : public testing::TestWithParam<ExifCase> {};

TEST_P(ExifOrientation, IsReadInsideItsSegment) {
  const Probed p = Probe(GetParam().bytes);
  // The size stays as stored.
  EXPECT_EQ(Results(p.result), std::tuple(kJpeg, 4032, 3024, 24, GetParam().orientation));
}

const Bytes kFrame = Frame(0xC0, 3024, 4032, 3);

// Exif segments that end before the entry holding the orientation, while the
// bytes after them (loose data that the walk steps through) go on as the TIFF
// structure would: only a read outside the segment could find orientation 6.
const Bytes kOrientation6 =
    test::Le16(0x0112) + test::Le16(3) + test::Le32(1) + test::Le16(6) + test::Le16(0);
const Bytes kIfdOutside = ExifApp1(Bytes("II*\0", 4) + test::Le32(8)) + test::Le16(1) + kOrientation6;
const Bytes kEntryOutside = ExifApp1(Bytes("II*\0", 4) + test::Le32(8) + test::Le16(2) + test::Le16(0x010F) +
                                     test::Le16(2) + test::Le32(4) + Bytes("abc\0", 4)) +
                            kOrientation6;

INSTANTIATE_TEST_SUITE_P(
    Segments, ExifOrientation,
    testing::Values(
        ExifCase{"Absent", Soi() + App0() + kFrame, 1},
        ExifCase{"LittleEndian", Soi() + ExifApp1(true, 6) + kFrame, 6},
        ExifCase{"BigEndian", Soi() + ExifApp1(false, 8) + kFrame, 8},
        ExifCase{"AfterJfifAndXmp",
                 Soi() + App0() + Segment(0xE1, Bytes("http://ns.adobe.com/xap/1.0/\0<x/>", 34)) +
                     ExifApp1(false, 5) + kFrame,
                 5},
        ExifCase{"AfterTheFrameHeader", Soi() + kFrame + ExifApp1(true, 7) + Sos() + Eoi(), 7},
        ExifCase{"NotInImageData", Soi() + kFrame + Sos() + ExifApp1(true, 7) + Eoi(), 1},
        ExifCase{"FirstExifSegmentOnly",
                 Soi() + ExifApp1(ExifTiff(true, 6).substr(0, 20)) + ExifApp1(true, 6) + kFrame, 1},
        ExifCase{"Zero", Soi() + ExifApp1(true, 0) + kFrame, 1},
        ExifCase{"Nine", Soi() + ExifApp1(true, 9) + kFrame, 1},
        ExifCase{"NotShort", Soi() + ExifApp1(ExifTiff(true, 6, 4)) + kFrame, 1},
        ExifCase{"UnknownByteOrder", Soi() + ExifApp1("XX" + ExifTiff(true, 6).substr(2)) + kFrame, 1},
        ExifCase{"NotTiff", Soi() + ExifApp1("II+" + ExifTiff(true, 6).substr(3)) + kFrame, 1},
        ExifCase{"NoIfd", Soi() + ExifApp1(ExifTiff(true, 6).substr(0, 8)) + kFrame, 1},
        ExifCase{"IfdOutsideTheSegment", Soi() + kIfdOutside + kFrame, 1},
        ExifCase{"EntryOutsideTheSegment", Soi() + kEntryOutside + kFrame, 1},
        ExifCase{"FrameFoundByTheContinuedWalk", Soi() + ExifApp1(true, 6) + Filler(70 * 1024) + kFrame, 6},
        ExifCase{"ExifPastTheFirstRead", Soi() + Filler(70 * 1024) + ExifApp1(true, 6) + kFrame, 1}),
    test::CaseName());

TEST(ExifOrientationTest, SegmentCrossingTheFirstReadsEndIsReadOnlyWithinIt) {
  // The IFD0 entries of this Exif segment begin within the first read and run
  // past it; the orientation entry lies beyond.
  const Bytes exif = ExifApp1(true, 6);
  const size_t cut = 4 + 6 + 8 + 2 + 12;  // segment head, "Exif\0\0", TIFF header, count, Make
  const Bytes file = Soi() + Filler(65536 - cut - 2) + exif + kFrame;
  const Probed p = Probe(file);
  EXPECT_EQ(Results(p.result), std::tuple(kJpeg, 4032, 3024, 24, 1));
}

}  // namespace
}  // namespace quill
