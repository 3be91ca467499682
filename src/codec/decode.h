#pragma once
// Reading a text file: its byte-order mark decides UTF-8, UTF-16 of either
// order or a refused UTF-32; a text without one is read as its first bytes
// suggest (codec/chinese.h), or as the user named.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codec/chinese.h"
#include "platform/text.h"

namespace quill {

// The form a text was read in, as its mark or its bytes showed it. The GB
// family is code page 936 with GB18030's four-byte sequences; a text of plain
// ASCII counts as one.
enum class TextForm { None, Utf8Mark, Utf16Le, Utf16Be, Utf8, Gb18030, Big5 };

// What chose the form: the text's byte-order mark, its bytes, or the user.
enum class FormChoice { None, Mark, Detection, Named };

struct TextReadResult {
  enum Kind { Empty, Decoded, Refused };
  Kind kind = Empty;
  Text text;                     // with Decoded
  TextForm form = TextForm::None;  // with Decoded
  FormChoice choice = FormChoice::None;
};

// The text of a file's bytes, all of them in memory, as WriteTextPage reads
// them piece by piece. `bytes` holds at least one byte; UTF-16 is reordered
// inside it. A text without a mark is read as `named` when given, else as
// detection suggests; a UTF-8 or Big5 reading that the bytes turn out not to
// fit falls back to the GB family, unless it was named: then each byte that
// fits no character is "?".
TextReadResult DecodeTextBytes(std::span<char> bytes, std::optional<Reading> named = std::nullopt);

// `utf` is the whole file, its three-byte UTF-8 mark included; decoding starts
// at index 3.
Text Utf8ToUnicode(std::span<const char> utf);

}  // namespace quill
