// Text decoding of any bytes: the result follows the byte-order mark, or
// detection without one; UTF-16 has one unit per whole pair, and the only
// error is the invalid call of a marked UTF-8 sequence above U+10FFFF.

#include <vector>

#include "codec/decode.h"
#include "fuzz/fuzz_input.h"
#include "codec/chinese.h"
#include "platform/codepage.h"
#include "platform/run_error.h"

using namespace quill;

namespace {

bool StartsWith(const uint8_t* data, size_t size, std::initializer_list<uint8_t> mark) {
  if (size < mark.size()) return false;
  size_t i = 0;
  for (uint8_t b : mark) {
    if (data[i++] != b) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a file of no bytes never reaches the decoder
  std::vector<char> bytes(data, data + size);
  const bool utf8Mark = StartsWith(data, size, {0xEF, 0xBB, 0xBF});
  const bool utf16 = !utf8Mark && (StartsWith(data, size, {0xFE, 0xFF}) || StartsWith(data, size, {0xFF, 0xFE}));
  const bool utf32 = StartsWith(data, size, {0xFF, 0xFE, 0, 0}) || StartsWith(data, size, {0, 0, 0xFE, 0xFF});

  TextReadResult result;
  try {
    result = DecodeTextBytes(bytes);
  } catch (const RunError& e) {
    QUILL_FUZZ_CHECK(utf8Mark && e.Number() == err::kInvalidCall);
    return 0;
  }
  QUILL_FUZZ_CHECK((result.kind == TextReadResult::Refused) == utf32);
  if (utf32) return 0;
  QUILL_FUZZ_CHECK(result.kind == TextReadResult::Decoded);
  if (utf16) {
    QUILL_FUZZ_CHECK(result.text.size() == (size - 2) / 2);
    const bool big = data[0] == 0xFE;
    for (size_t i = 0; i < result.text.size(); ++i) {
      const uint8_t a = data[2 + 2 * i], b = data[3 + 2 * i];
      QUILL_FUZZ_CHECK(result.text[i] == (big ? (a << 8 | b) : (b << 8 | a)));
    }
  } else if (utf8Mark) {
    QUILL_FUZZ_CHECK(result.text.size() <= 2 * (size - 3));
  } else {
    // Without a mark: as detection read it, and UTF-8 only when all of it is
    // valid UTF-8, Big5 only when all of it is Big5.
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    const std::span<const unsigned char> in(data, size);
    Text expected;
    size_t took = 0;
    switch (result.form) {
      case TextForm::Utf8: {
        expected = NativeToPath(view);
        QUILL_FUZZ_CHECK(PathToNative(expected) == view && FromUtf8(view) == expected);
        break;
      }
      case TextForm::Big5: QUILL_FUZZ_CHECK(AppendBig5Piece(expected, in, true, took)); break;
      case TextForm::Gb18030: AppendGbPiece(expected, in, true); break;
      case TextForm::Utf16Le:
      case TextForm::Utf16Be: expected = result.text; QUILL_FUZZ_CHECK(result.text.size() == size / 2); break;
      default: QUILL_FUZZ_CHECK(false);
    }
    QUILL_FUZZ_CHECK(result.text == expected);
    QUILL_FUZZ_CHECK(result.choice == FormChoice::Detection);
  }
  return 0;
}
