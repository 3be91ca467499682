#pragma once
// Byte fixtures for the picture probe: picture headers and JPEG segment chains
// built in code, so a test shows the bytes it is about. Shared with the
// benchmark, hence free of any test framework.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace quill::test {

using Bytes = std::string;

inline Bytes Of(std::initializer_list<uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

inline Bytes Be16(uint32_t v) {
  return Of({uint8_t(v >> 8), uint8_t(v)});
}
inline Bytes Le16(uint32_t v) {
  return Of({uint8_t(v), uint8_t(v >> 8)});
}
inline Bytes Be32(uint32_t v) {
  return Be16(v >> 16) + Be16(v);
}
inline Bytes Le32(uint32_t v) {
  return Le16(v) + Le16(v >> 16);
}

// `bytes` written over `base` from `offset` on, `base` grown with zeros as needed.
inline Bytes Put(Bytes base, size_t offset, const Bytes& bytes) {
  if (base.size() < offset + bytes.size()) base.resize(offset + bytes.size(), '\0');
  base.replace(offset, bytes.size(), bytes);
  return base;
}

// Signature and header chunk (its CRC left 0).
inline Bytes Png(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  return Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
         Of({bitDepth, colourType, 0, 0, 0}) + Be32(0);
}

// Header and logical screen descriptor.
inline Bytes Gif(uint16_t width, uint16_t height, uint8_t packed) {
  return "GIF89a" + Le16(width) + Le16(height) + Of({packed, 0, 0});
}

// File header and the 40-byte information header.
inline Bytes Bmp(int32_t width, int32_t height, uint16_t bitCount) {
  return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(width)) + Le32(uint32_t(height)) +
         Le16(1) + Le16(bitCount) + Bytes(24, '\0');
}

// JPEG pieces.
inline Bytes Soi() {
  return Of({0xFF, 0xD8});
}
inline Bytes Eoi() {
  return Of({0xFF, 0xD9});
}
inline Bytes Segment(uint8_t code, const Bytes& payload) {
  return Of({0xFF, code}) + Be16(uint32_t(payload.size() + 2)) + payload;
}
inline Bytes Segment(uint8_t code, size_t payloadSize) {
  return Segment(code, Bytes(payloadSize, 'x'));
}
inline Bytes Frame(uint8_t code, uint16_t height, uint16_t width, uint8_t components) {
  Bytes payload = Of({8}) + Be16(height) + Be16(width) + Of({components});
  for (uint8_t c = 1; c <= components; ++c) payload += Of({c, 0x11, 0});
  return Segment(code, payload);
}
inline Bytes App0() {
  return Segment(0xE0, Bytes("JFIF\0", 5) + Of({1, 1, 0, 0, 1, 0, 1, 0, 0}));
}
inline Bytes Sos() {
  return Segment(0xDA, Of({1, 1, 0, 0, 63, 0}));
}

// Segments of `code` taking exactly `total` bytes (0 or at least 4), each as
// long as a segment can be: how large application data is stored.
inline Bytes Filler(size_t total, uint8_t code = 0xE2) {
  Bytes out;
  while (total > 0) {
    size_t take = std::min<size_t>(total, 65537);
    if (total - take < 4 && total != take) take = total - 4;
    out += Segment(code, take - 4);
    total -= take;
  }
  return out;
}

// A TIFF structure whose first IFD holds a Make entry and the orientation
// entry (`type` 3 is SHORT).
inline Bytes ExifTiff(bool little, uint16_t orientation, uint16_t type = 3) {
  const auto u16 = [&](uint32_t v) { return little ? Le16(v) : Be16(v); };
  const auto u32 = [&](uint32_t v) { return little ? Le32(v) : Be32(v); };
  const auto value = [&](uint32_t v) { return type == 3 ? u16(v) + u16(0) : u32(v); };
  return Bytes(little ? "II" : "MM") + u16(42) + u32(8) + u16(2) +        // header, IFD0 with two entries
         u16(0x010F) + u16(2) + u32(4) + Bytes("abc\0", 4) +              // Make
         u16(0x0112) + u16(type) + u32(1) + value(orientation) + u32(0);  // Orientation, no next IFD
}
inline Bytes ExifApp1(const Bytes& tiff) {
  return Segment(0xE1, Bytes("Exif\0\0", 6) + tiff);
}
inline Bytes ExifApp1(bool little, uint16_t orientation) {
  return ExifApp1(ExifTiff(little, orientation));
}

}  // namespace quill::test
