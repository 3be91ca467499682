#pragma once
// Reading a text file: its byte-order mark decides UTF-8, UTF-16 of either
// order, a refused UTF-32, or else UTF-8 when the bytes are valid UTF-8 and
// code page 936 otherwise.

#include <cstdint>
#include <span>
#include <string>

#include "platform/text.h"

namespace quill {

// The form a text was read in, as its mark or its bytes showed it.
enum class TextForm { None, Utf8Mark, Utf16Le, Utf16Be, Utf8, CodePage936 };

struct TextReadResult {
  enum Kind { Empty, Decoded, Refused };
  Kind kind = Empty;
  Text text;                     // with Decoded
  TextForm form = TextForm::None;  // with Decoded
};

// The text of a file's bytes, all of them in memory, as WriteTextPage reads
// them piece by piece. `bytes` holds at least one byte; UTF-16 is reordered
// inside it.
TextReadResult DecodeTextBytes(std::span<char> bytes);

// `utf` is the whole file, its three-byte UTF-8 mark included; decoding starts
// at index 3.
Text Utf8ToUnicode(std::span<const char> utf);

}  // namespace quill
