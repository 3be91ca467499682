#include "picture/picture_probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>


namespace quill {
namespace {

constexpr uint8_t kFill = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kApp1 = 0xE1;

// Every code from 0xC0 to 0xCF opens a frame except the Huffman table (0xC4),
// the reserved 0xC8 and the arithmetic conditioning (0xCC) segments.
bool IsFrame(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Where the JPEG walk stands. After a segment it lands on the segment's last
// byte, which can hold anything; right after that, and after fill bytes, a
// marker must stand. Anything else is loose data that the walk steps through
// byte by byte: it is no longer on a chain of segments.
enum class Step { kLanded, kMarker, kLoose };

// The orientation from an APP1 segment's data (the bytes after its length),
// read only inside `data`; nothing when the data does not begin "Exif\0\0".
std::optional<int32_t> ExifOrientation(std::span<const uint8_t> data) {
  static constexpr std::array<uint8_t, 6> kExif = {'E', 'x', 'i', 'f', 0, 0};
  if (data.size() < kExif.size() || std::memcmp(data.data(), kExif.data(), kExif.size()) != 0)
    return std::nullopt;
  const auto tiff = data.subspan(kExif.size());
  if (tiff.size() < 8) return 1;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  // Callers check that [at, at + 4) lies inside the TIFF data.
  const auto u16 = [&](uint64_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  const auto u32 = [&](uint64_t at) -> uint64_t {
    return little ? u16(at) | uint64_t{u16(at + 2)} << 16 : uint64_t{u16(at)} << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const uint64_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return 1;
  const uint32_t count = u16(ifd);
  constexpr uint32_t kOrientationTag = 0x0112, kShort = 3;
  for (uint64_t entry = ifd + 2, i = 0; i < count && entry + 12 <= tiff.size(); ++i, entry += 12) {
    if (u16(entry) != kOrientationTag) continue;
    if (u16(entry + 2) != kShort || u32(entry + 4) == 0) return 1;
    const uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
  }
  return 1;
}

// Reads the file through one page-sized window: a page costs the same to read
// as the four bytes of a marker and its length, and a run of short segments or
// fill bytes then needs no further read.
class Window {
 public:
  explicit Window(ByteSource& file) : file_(file) {}

  // The `n` bytes from `at`, or null when the file ends before them.
  const uint8_t* Bytes(int64_t at, size_t n) {
    if (at < start_ || at + static_cast<int64_t>(n) > start_ + static_cast<int64_t>(size_)) {
      start_ = at;
      size_ = file_.ReadAt(at, bytes_);
      if (size_ < n) return nullptr;
    }
    return bytes_.data() + (at - start_);
  }

 private:
  ByteSource& file_;
  std::array<uint8_t, 4096> bytes_{};
  int64_t start_ = 0;
  size_t size_ = 0;
};

// The JPEG results from a frame header whose marker code is at f[0].
void TakeFrame(ProbeResult& result, const uint8_t* f) {
  result.imageType = kImageJpeg;
  result.height = MakeWord(f[5], f[4]);
  result.width = MakeWord(f[7], f[6]);
  result.depth = int16_t{f[8]} * 8;  // components times 8; the sample precision is not read
}

}  // namespace

ProbeResult PictureProbe::Head(std::span<const uint8_t, kHeadSize> b, size_t* reach) {
  // The signature tests read no byte past the BMP depth at 28.
  int64_t last = 28;
  const ProbeResult r = Scan(b, last);
  if (reach) *reach = static_cast<size_t>(std::min<int64_t>(last + 1, kHeadSize));
  return r;
}

ProbeResult PictureProbe::Scan(std::span<const uint8_t, kHeadSize> b, int64_t& last) {
  ProbeResult r;
  const auto reached = [&last](int64_t index) { last = std::max(last, index); };

  // The three signatures are tested one after the other; each needs its own
  // first byte, so at most one matches.
  if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E) {
    r.imageType = kImagePng;
    const int16_t bits = b[24];
    switch (b[25]) {  // colour type
      case 0:
        r.depth = bits;
        break;
      case 2:
        r.depth = bits * 3;
        break;
      case 3:
        r.depth = 8;
        break;
      case 4:
        r.depth = bits * 2;
        break;
      case 6:
        r.depth = bits * 4;
        break;
      default:
        r.imageType = kImageNone;
        break;
    }
    // The size is taken after the depth, so an overflowing depth leaves it 0.
    if (r.imageType == kImagePng && r.depth <= 255) {
      r.width = MakeWord(b[19], b[18]);
      r.height = MakeWord(b[23], b[22]);
    }
  }
  if (b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46) {
    r.imageType = kImageGif;
    r.width = MakeWord(b[6], b[7]);
    r.height = MakeWord(b[8], b[9]);
    r.depth = (b[10] & 7) + 1;
  }
  if (b[0] == 0x42 && b[1] == 0x4D) {
    r.imageType = kImageBmp;
    r.width = MakeWord(b[18], b[19]);
    // A negative height marks rows stored top down; the picture is as tall as
    // its absolute value.
    const uint32_t stored = b[22] | b[23] << 8 | b[24] << 16 | uint32_t{b[25]} << 24;
    const uint32_t height = (stored & 0x80000000u) != 0 ? 0u - stored : stored;
    r.height = MakeWord(static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8));
    r.depth = b[28];
  }
  if (r.imageType != kImageNone) return r;

  // JPEG: the start of image may stand anywhere before the walk's end.
  int64_t p = 0;
  bool found = false;
  for (;;) {
    if (b[p] == kFill && b[p + 1] == 0xD8 && b[p + 2] == kFill) {
      found = true;
      reached(p + 2);
      break;
    }
    if (p >= kHeadWalkEnd) {
      reached(p + 2);
      break;
    }
    const void* next = std::memchr(&b[p + 1], kFill, static_cast<size_t>(kHeadWalkEnd - p));
    p = next != nullptr ? static_cast<const uint8_t*>(next) - b.data() : kHeadWalkEnd;
  }

  // The walk: a marker is a 0xFF followed by anything but 0xFF; a frame code
  // gives the results, every other code is taken as a segment head with a
  // length, which moves the walk to the segment's last byte.
  int64_t q = p + 2;
  Step step = Step::kMarker;
  bool frame = false;
  bool exif = false;
  while (q < kHeadWalkEnd) {
    reached(q + 1);
    if (b[q] == kFill && b[q + 1] != kFill) {
      const int64_t m = q + 1;
      const uint8_t code = b[m];
      reached(m + 2);
      if (!frame && IsFrame(code)) {
        reached(m + 8);
        TakeFrame(r, &b[m]);
        if (r.depth > 255 || exif) return r;
        // An Exif segment may still follow the frame header, up to the image data.
        frame = true;
      } else if (frame && (code == kStartOfScan || code == kEndOfImage)) {
        break;
      }
      const int32_t length = MakeWord(b[m + 2], b[m + 1]);
      if (code == kApp1 && !exif) {
        // Only the segment's own bytes within the first read are looked at.
        const int64_t end = std::min<int64_t>(m + length + 1, kHeadSize);
        reached(end - 1);
        if (end > m + 3) {
          const auto data = b.subspan(static_cast<size_t>(m + 3), static_cast<size_t>(end - (m + 3)));
          if (const auto orientation = ExifOrientation(data)) {
            exif = true;
            r.orientation = *orientation;
            if (frame) return r;
          }
        }
      }
      q = m + length;
      step = Step::kLanded;
    } else {
      step = step == Step::kLanded || (step == Step::kMarker && b[q] == kFill) ? Step::kMarker : Step::kLoose;
      ++q;
    }
  }
  if (frame) return r;

  // No frame header in the first read: the results are all 0, unless the walk
  // was still on a chain of segments, which then goes on in the file.
  ProbeResult none;
  if (found && step != Step::kLoose) {
    none.orientation = r.orientation;
    none.resumes = true;
    none.resumeAt = q;
    none.resumeLanded = step == Step::kLanded;
  }
  return none;
}

void PictureProbe::Continue(ProbeResult& result, ByteSource& file) {
  if (!result.resumes) return;
  const int32_t orientation = result.orientation;
  int64_t q = result.resumeAt;
  bool landed = result.resumeLanded;
  result = ProbeResult{};  // all 0 unless a frame is found

  Window window(file);
  for (;;) {
    const uint8_t* at = window.Bytes(q, 2);
    if (at == nullptr) return;
    if (at[0] == kFill && at[1] != kFill) {
      const int64_t m = q + 1;
      if (IsFrame(at[1])) {
        const uint8_t* f = window.Bytes(m, 9);
        if (f == nullptr) return;
        TakeFrame(result, f);
        result.orientation = orientation;
        return;
      }
      const uint8_t* head = window.Bytes(m, 3);
      if (head == nullptr) return;
      const int32_t length = MakeWord(head[2], head[1]);
      if (length < 2) return;
      q = m + length;
      landed = true;
    } else if (landed || at[0] == kFill) {
      // the byte after a segment's last, or a fill byte
      landed = false;
      ++q;
    } else {
      return;  // no marker where one must stand
    }
  }
}

}  // namespace quill
