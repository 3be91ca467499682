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

// What a text page's body puts in place of each pair of spaces and of each
// line end (CR LF, or an LF alone), and what follows the text's last line.
// A line end in the page is CR LF, so the markup begins with one: the CR of
// a CR LF in the text stands there as it stood.
inline constexpr TextView kPairOfSpacesMarkup = u"&nbsp;&nbsp;";
inline constexpr TextView kLineEndMarkup = u"\r\n<br />";
inline constexpr TextView kTextPageEnd = u"</p>\r\n</body>\r\n</html>";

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

}  // namespace quill
