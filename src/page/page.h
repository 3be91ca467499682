#pragma once
// The exact text of the three page shapes: picture, text and empty text.
// Pure composition: nothing is escaped, and the page carries no byte-order mark.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/text.h"

namespace quill {

// Lines 1 to 8 of every page, each ended by CR LF.
Text PageHead(TextView charset, TextView title);

Text ComposePicturePage(TextView charset, TextView title, TextView pictureName, int32_t width,
                        int32_t height);

Text ComposeEmptyTextPage(TextView charset, TextView title);

// Each pair of spaces, scanned left to right without overlap, becomes
// "&nbsp;&nbsp;"; no other character counts as a space.
Text ReplaceDoubleSpaces(TextView text);

// The steps a text page is built from. They append in place, so building a
// page is linear in the length of the text.
Text BeginTextPage(TextView charset, TextView title);
void AppendTextLine(Text& page, TextView line);
void FinishTextPage(Text& page, TextView lastLine);

// Called before each line of a text page, before that line's end is searched:
// true to go on, false to stop.
using LineHook = std::function<bool()>;

// The whole text page, or no page when the line hook answered stop. `lineStart`
// and `linePos`, when given, follow the line cursor (1-based start of the next
// line, position of the CR LF or lone LF that ends it, or 0).
std::optional<Text> ComposeTextPage(TextView charset, TextView title, TextView text, const LineHook& lineHook,
                                    int32_t* lineStart = nullptr, int32_t* linePos = nullptr);

// The same page, composed in the storage of `text`, which the page takes over
// (a text read by ReadTextFile has room for it), so that text and page never
// stand in memory side by side. The line hook runs before each line as the
// page is written, so a stop still takes effect within a line of work; `text`
// is left empty whether a page results or not.
std::optional<Text> ComposeTextPageInPlace(TextView charset, TextView title, Text& text, const LineHook& lineHook,
                                           int32_t* lineStart = nullptr, int32_t* linePos = nullptr);

}  // namespace quill
