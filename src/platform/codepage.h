#pragma once
// The ANSI code page of this tool: code page 936 (GBK), with 0x80 as the euro
// sign. Neither direction ever fails.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill {

// Bytes of code page 936 to text. A byte pair that forms no character, a lone
// lead byte and 0xFF each become "?".
Text AnsiToText(std::string_view bytes);
void AppendAnsiText(Text& out, std::string_view bytes);

// The same for a text read in pieces: `bytes` is the next piece. Unless it is
// the last, a lead byte at its very end is left for the next piece, so that a
// character is never cut in two; returns how many bytes were taken.
size_t AppendAnsiTextPiece(Text& out, std::string_view bytes, bool last);

// Text to bytes of code page 936, one or two per character. A character that
// the code page lacks becomes one "?"; a surrogate pair is one character.
// AppendAnsi returns how many characters became "?" that way.
std::string TextToAnsi(TextView text);
size_t AppendAnsi(std::string& out, TextView text);

// The code page a character at a time, for converters of their own that
// work straight from bytes to bytes: the unit of the pair (lead 0x81-0xFE,
// trail 0x40-0xFE), 0 where the pair is no character; and the table of the
// bytes of every unit, 65,536 entries: 0 where the code page lacks the
// unit, the byte itself below 0x100, lead << 8 | trail for a pair.
char16_t AnsiPairUnit(unsigned lead, unsigned trail);
const uint16_t* AnsiBytesTable();
// What the code page makes of one byte standing alone, where no trail byte
// follows it: the byte itself below 0x80, the euro sign for 0x80, "?" else.
char16_t AnsiByteUnit(unsigned char byte);

}  // namespace quill
