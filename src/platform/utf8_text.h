#pragma once
// Text to and from UTF-8 with a say in what happens to what is not a
// character: the console's texts, and file names on either system, differ
// only there.

#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/utf.h"

namespace quill::utf {

// Bytes to text: each standard UTF-8 sequence becomes its units; where none
// begins, `invalid(p, left, out)` appends what stands for the bytes at `p`
// and gives how many of them it took (at least one).
template <class Invalid>
Text DecodeUtf8(std::string_view bytes, Invalid invalid) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Text out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = DecodeStrict(p + i, bytes.size() - i, cp);
    if (len == 0) {
      i += invalid(p + i, bytes.size() - i, out);
    } else {
      PutUnits(cp, [&out](char16_t u) { out.push_back(u); });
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
    if (PairAt(text.data(), i, text.size())) {
      o = PutUtf8(CombinePair(u, text[i + 1]), o);
      ++i;
    } else if (IsSurrogate(u)) {
      o = lone(u, o);
    } else {
      o = PutUtf8(u, o);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

inline char* PutReplacement(char16_t, char* o) { return PutUtf8(0xFFFD, o); }

}  // namespace quill::utf
