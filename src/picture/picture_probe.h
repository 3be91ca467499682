#pragma once
// The probe's reading of bytes, apart from any file: what the first bytes of a
// picture say, and the JPEG segment walk that goes on past them when a frame
// header lies further on. ImageProperty feeds it from a file; the tests and
// the fuzzer feed it from memory.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quill {

// The picture types the probe tells apart, as ImageType reports them.
inline constexpr int32_t kImageNone = 0, kImageGif = 1, kImageJpeg = 2, kImagePng = 3, kImageBmp = 4;

// Every width, height and segment length of the four formats is a 16-bit word
// given as its low and high byte.
constexpr int32_t MakeWord(uint8_t lo, uint8_t hi) { return lo + 256 * hi; }

// What the probe reads in one go, and the last position at which the JPEG walk
// of those bytes still looks for a marker (its reads then end at 65533).
inline constexpr size_t kHeadSize = 65536;
inline constexpr int64_t kHeadWalkEnd = 65525;

struct ProbeResult {
  int32_t width = 0;
  int32_t height = 0;
  // Computed in 16 bits; ImageProperty narrows it to 8 and raises error 6
  // above 255. Width and height are as they stand at that moment.
  int32_t depth = 0;
  int32_t imageType = 0;
  int32_t orientation = 1;

  // Set when the JPEG walk of the first bytes ran off their end while still on
  // a chain of segments: the walk goes on at `resumeAt` in the file.
  // `resumeLanded` tells that this position is the last byte of a segment
  // (any value) rather than one where a marker must stand.
  bool resumes = false;
  int64_t resumeAt = 0;
  bool resumeLanded = false;
};

// Bytes of a file at a given offset, for the part of the walk past the first
// read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `out` from `offset` on and gives how many bytes it filled: fewer
  // only when the file ends.
  virtual size_t ReadAt(int64_t offset, std::span<uint8_t> out) = 0;
};

class PictureProbe {
 public:
  // The results of the first kHeadSize bytes of a file, zero past its end.
  // `reach`, when given, receives how many of the first bytes the results
  // depend on: whatever stands from there on, they are the same. A reader
  // that has read only a small head first reads on only when it is too short.
  static ProbeResult Head(std::span<const uint8_t, kHeadSize> b, size_t* reach = nullptr);

  // Goes on with a walk that Head left at `result.resumeAt`, reading only
  // around each segment's marker and length, and finally the frame header.
  // On a frame, sets the JPEG results; when the file ends, a length below 2
  // stands or a byte other than 0xFF stands where a marker must, the results
  // stay 0. Every step moves forward, so it ends with the file at the latest.
  static void Continue(ProbeResult& result, ByteSource& file);

 private:
  // Head's work; `last` grows to the highest index it reads.
  static ProbeResult Scan(std::span<const uint8_t, kHeadSize> b, int64_t& last);
};

}  // namespace quill
