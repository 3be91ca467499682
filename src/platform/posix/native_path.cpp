// File names on POSIX systems are bytes, UTF-8 by convention only.

#include <string>

#include "platform/text.h"
#include "platform/utf8_text.h"

namespace quill {

Text NativeToPath(std::string_view bytes) {
  return utf::DecodeUtf8(bytes, [](const unsigned char* p, size_t, Text& out) {
    out.push_back(static_cast<char16_t>(0xDC00 + *p));  // the byte, kept for the way back
    return size_t{1};
  });
}

std::string PathToNative(TextView path) {
  return utf::EncodeUtf8(path, [](char16_t u, char* o) {
    if (u >= 0xDC80 && u <= 0xDCFF) {
      *o++ = static_cast<char>(u - 0xDC00);  // an escaped byte of the original name
      return o;
    }
    return utf::PutReplacement(u, o);
  });
}

Text SystemPath(TextView given) { return Text(given); }

}  // namespace quill
