// Writes the compiled-in decode tables of the Chinese encodings to standard
// output, from glibc's converters. Built and run by scripts/gen-cp936.sh; the
// program itself never links into Quillmere, which carries the tables compiled
// in so that it needs no iconv and decodes alike on every system.
//
//   gen-cp936 cp936    code page 936 (src/platform/cp936_table.inc): one
//                      entry per pair (lead 0x81..0xFE, trail 0x40..0xFE),
//                      lead by lead: the UTF-16 unit the pair decodes to, or 0
//                      where the GBK converter rejects the pair or gives
//                      anything but one unit for it.
//   gen-cp936 gb18030  the four-byte sequences of GB18030 that stand for
//                      characters of the basic plane
//                      (src/codec/gb18030_ranges.inc), as runs of pointers
//                      whose characters follow each other.
//   gen-cp936 big5     Big5 with the Hong Kong additions
//                      (src/codec/big5_table.inc), as glibc's BIG5-HKSCS
//                      converter gives it: one entry per pair.

#include <gnu/libc-version.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The code points `bytes` decode to as a whole, none when the converter
// rejects them.
std::vector<unsigned> Decode(iconv_t cd, const unsigned char* bytes, size_t count) {
  char in[8];
  std::memcpy(in, bytes, count);
  unsigned char out[32];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = count, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return {};
  // A stateful converter may hold a character back until it is flushed.
  if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return {};
  std::vector<unsigned> points;
  for (size_t k = 0; k + 4 <= sizeof out - ol; k += 4) {
    points.push_back(out[k] | out[k + 1] << 8 | out[k + 2] << 16 | static_cast<unsigned>(out[k + 3]) << 24);
  }
  return points;
}

iconv_t Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror(from);
    return cd;
  }
  std::printf("// Generated from the %s converter of glibc %s; regenerate with: scripts/gen-cp936.sh\n", from,
              gnu_get_libc_version());
  return cd;
}

int Cp936() {
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open GBK");
    return 1;
  }
  std::printf("// Generated from the GBK converter of glibc %s; regenerate with: scripts/gen-cp936.sh\n",
              gnu_get_libc_version());
  std::printf(
      "// Code page 936, byte pair to UTF-16 unit: 126 leads (0x81..0xFE) of 191 trails (0x40..0xFE)\n"
      "// each, 0 where the pair is no character. Each line begins with its first pair.\n"
      "// clang-format off\n");
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8];
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      size_t il = 2, ol = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      unsigned unit = 0;
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == sizeof out - 2) {
        unit = out[0] | out[1] << 8;
      }
      if (trail == 0x40 || trail % 16 == 0) std::printf("/* %02X%02X */ ", lead, trail);
      std::printf("0x%04X,", unit);
      if (trail == 0xFE || trail % 16 == 15) std::printf("\n");
    }
  }
  iconv_close(cd);
  return 0;
}

// A four-byte sequence's pointer counts the sequences before it:
// ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30).
// Those of the basic plane are pointers 0 to 39419; the planes above it are
// the linear run from pointer 189000 on, which needs no table.
int Gb18030() {
  iconv_t cd = Open("UTF-32LE", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
  std::printf(
      "// GB18030 four-byte sequences of the basic plane, pointers 0..39419: each entry {pointer,\n"
      "// code point} begins a run in which the code points follow the pointers one by one, up to the\n"
      "// next entry; a code point 0 begins a run of sequences that are no character.\n"
      "// clang-format off\n");
  constexpr unsigned kPointers = 39420;
  long expected = -1;
  int onLine = 0;
  for (unsigned p = 0; p < kPointers; ++p) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(0x81 + p / 12600), static_cast<unsigned char>(0x30 + p / 1260 % 10),
        static_cast<unsigned char>(0x81 + p / 10 % 126), static_cast<unsigned char>(0x30 + p % 10)};
    const std::vector<unsigned> points = Decode(cd, bytes, 4);
    const long cp = points.size() == 1 && points[0] < 0x10000 ? points[0] : 0;
    if (cp == 0 ? expected == 0 : cp == expected) {
      if (cp != 0) ++expected;
      continue;
    }
    std::printf("{%u,0x%04lX},", p, cp);
    if (++onLine == 6) {
      std::printf("\n");
      onLine = 0;
    }
    expected = cp == 0 ? 0 : cp + 1;
  }
  if (onLine != 0) std::printf("\n");
  iconv_close(cd);
  return 0;
}

int Big5() {
  iconv_t cd = Open("UTF-32LE", "BIG5-HKSCS");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
  std::printf(
      "// Big5 with the Hong Kong additions, byte pair to code point: 126 leads (0x81..0xFE) of 157\n"
      "// trails (0x40..0x7E, 0xA1..0xFE) each, 0 where the pair is no character. A pair that stands\n"
      "// for two code points holds the second from bit 21 on. Each line begins with its first pair.\n"
      "// clang-format off\n");
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    int onLine = 0;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      const std::vector<unsigned> points = Decode(cd, bytes, 2);
      unsigned entry = 0;
      if (points.size() == 1) entry = points[0];
      if (points.size() == 2 && points[1] < 0x800) entry = points[0] | points[1] << 21;
      if (onLine == 0) std::printf("/* %02X%02X */ ", lead, trail);
      std::printf("0x%05X,", entry);
      if (++onLine == 16 || trail == 0xFE) {
        std::printf("\n");
        onLine = 0;
      }
    }
  }
  iconv_close(cd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "cp936";
  const int status = which == "cp936"     ? Cp936()
                     : which == "gb18030" ? Gb18030()
                     : which == "big5"    ? Big5()
                                          : 2;
  if (status == 2) std::fprintf(stderr, "usage: gen-cp936 cp936|gb18030|big5\n");
  return status != 0 ? status : std::ferror(stdout) ? 1 : 0;
}
