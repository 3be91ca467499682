// Writes the decode table of code page 936 (src/platform/cp936_table.inc) to
// standard output, from glibc's GBK converter. Built and run by
// scripts/gen-cp936.sh; the program itself never links into Quillmere, which
// carries the table compiled in so that it needs no iconv and decodes alike on
// every system.
//
// One entry per pair (lead 0x81..0xFE, trail 0x40..0xFE), lead by lead: the
// UTF-16 unit the pair decodes to, or 0 where the converter rejects the pair
// or gives anything but one unit for it.

#include <gnu/libc-version.h>
#include <iconv.h>

#include <cstdio>

int main() {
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
  return std::ferror(stdout) ? 1 : 0;
}
