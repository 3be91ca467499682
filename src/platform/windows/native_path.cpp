// File names on Windows are UTF-16 already, and may hold lone surrogates. As
// bytes they are WTF-8: UTF-8 in which a lone surrogate keeps its own
// three-byte form, so that every name survives the way there and back.

#include <string>

#include "platform/text.h"
#include "platform/utf8_text.h"

namespace quill {

Text NativeToPath(std::string_view bytes) {
  return utf::DecodeUtf8(bytes, [](const unsigned char* p, size_t left, Text& out) {
    // ED A0..BF 80..BF: the three-byte form of a lone surrogate.
    if (left >= 3 && p[0] == 0xED && (p[1] & 0xE0) == 0xA0 && (p[2] & 0xC0) == 0x80) {
      out.push_back(static_cast<char16_t>(0xD000 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
      return size_t{3};
    }
    out.push_back(u'\uFFFD');
    return size_t{1};
  });
}

std::string PathToNative(TextView path) {
  return utf::EncodeUtf8(path, [](char16_t u, char* o) { return utf::PutUtf8(u, o); });
}

Text SystemPath(TextView given) {
  Text path(given);
  for (char16_t& u : path) {
    if (u == u'/') u = u'\\';
  }
  return path;
}

}  // namespace quill
