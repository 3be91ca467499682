/*
 * Converts between UTF-8 and text, folds ASCII case and writes numbers as decimal text.
 */
#include "platform/text.h"

#include <string>

#include "platform/utf8_text.h"

namespace quill {

Text FromUtf8(std::string_view utf8) {
  return utf::DecodeUtf8(utf8, [](const unsigned char*, size_t, Text& out) {
    // One U+FFFD per byte that starts no valid sequence, so a sequence cut after two of its three
    // bytes gives two.
    out.push_back(u'\uFFFD');
    return size_t{1};
  });
}

std::string ToUtf8(TextView text) { return utf::EncodeUtf8(text, utf::PutReplacement); }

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
