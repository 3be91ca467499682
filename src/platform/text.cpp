#include "platform/text.h"

#include <string>

#include "platform/utf.h"

namespace quill {
namespace {

// Bytes to text: each standard UTF-8 sequence becomes its units, and each
// byte that begins none becomes what `invalid` makes of it.
template <class Invalid>
Text DecodeUtf8(std::string_view bytes, Invalid invalid) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Text out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = utf::DecodeStrict(p + i, bytes.size() - i, cp);
    if (len == 0) {
      out.push_back(invalid(p[i]));
      ++i;
    } else {
      utf::PutUnits(cp, [&out](char16_t u) { out.push_back(u); });
      i += len;
    }
  }
  return out;
}

// Text to UTF-8, a pair as one character; a lone surrogate goes to `lone`,
// which writes its bytes at the position it is given and returns the next.
template <class Lone>
std::string EncodeUtf8(TextView text, Lone lone) {
  std::string out(text.size() * 3, '\0');
  char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (utf::PairAt(text.data(), i, text.size())) {
      o = utf::PutUtf8(utf::CombinePair(u, text[i + 1]), o);
      ++i;
    } else if (utf::IsSurrogate(u)) {
      o = lone(u, o);
    } else {
      o = utf::PutUtf8(u, o);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

char* PutReplacement(char16_t, char* o) { return utf::PutUtf8(0xFFFD, o); }

}  // namespace

Text FromUtf8(std::string_view utf8) {
  return DecodeUtf8(utf8, [](unsigned char) { return u'\uFFFD'; });
}

std::string ToUtf8(TextView text) { return EncodeUtf8(text, PutReplacement); }

Text NativeToPath(std::string_view bytes) {
  return DecodeUtf8(bytes, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::string PathToNative(TextView path) {
  return EncodeUtf8(path, [](char16_t u, char* o) {
    if (u >= 0xDC80 && u <= 0xDCFF) {
      *o++ = static_cast<char>(u - 0xDC00);  // an escaped byte of the original name
      return o;
    }
    return PutReplacement(u, o);
  });
}

Text LowerAscii(TextView text) {
  Text out(text);
  for (auto& u : out) u = utf::LowerAscii(u);
  return out;
}

Text Decimal(long long value) {
  const std::string digits = std::to_string(value);
  return Text(digits.begin(), digits.end());
}

}  // namespace quill
