// Page encoding of any text: a UTF-8 page of a valid text decodes back to that
// text, and a GB2312 page decodes back to the text with "?" for every
// character the code page lacks.

#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "fuzz/fuzz_input.h"
#include "platform/codepage.h"
#include "platform/utf.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text = fuzz::UnitsOf(data, size);

  // UTF-8: lone surrogates stand as U+FFFD, every other character comes back.
  Text valid;
  for (size_t i = 0; i < text.size(); ++i) {
    if (utf::PairAt(text.data(), i, text.size())) {
      valid += text[i];
      valid += text[++i];
    } else {
      valid += utf::IsSurrogate(text[i]) ? u'\uFFFD' : text[i];
    }
  }
  const EncodedBytes utf8 = EncodeUtf8Page(text);
  QUILL_FUZZ_CHECK(utf8.View().substr(0, 3) == "\xEF\xBB\xBF");
  std::vector<char> page(utf8.data.get(), utf8.data.get() + utf8.size);
  const TextReadResult back = DecodeTextBytes(page);
  QUILL_FUZZ_CHECK(back.kind == TextReadResult::Decoded && back.text == valid);
  QUILL_FUZZ_CHECK(FromUtf8(utf8.View().substr(3)) == valid);

  // GB2312: character by character, a pair counting as one.
  Text expected;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t length = utf::PairAt(text.data(), i, text.size()) ? 2 : 1;
    const TextView character = TextView(text).substr(i, length);
    const std::string bytes = TextToAnsi(character);
    QUILL_FUZZ_CHECK(bytes.size() == 1 || bytes.size() == 2);
    expected += (bytes == "?" || AnsiToText(bytes) != character) ? Text(u"?") : Text(character);
    i += length - 1;
  }
  const std::string ansi = EncodeAnsiPage(text);
  QUILL_FUZZ_CHECK(ansi == TextToAnsi(text));
  QUILL_FUZZ_CHECK(AnsiToText(ansi) == expected);
  return 0;
}
