#pragma once
// A text file made into its page piece by piece. Each piece of the file is
// decoded, composed, encoded and written in one loop over its bytes, straight
// into the page's file: neither the text nor its page stands in memory whole,
// so a text of any size takes the same memory. The page comes out exactly as
// composing the whole decoded text and encoding the whole page would make it,
// and it takes its path's place only once it is complete: until then nobody
// sees any of it, and a stop or a failure leaves the former page as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "codec/decode.h"
#include "codec/write.h"
#include "platform/text.h"

namespace quill {

// What a text page holds besides its text, from the page's rules: what comes
// before the first line and after the last, and what stands in the body in
// place of each pair of spaces (paired left to right within a line) and of
// each line end (CR LF, or an LF alone; a CR alone stays text). `lineEnd`
// begins with CR: the CR of a CR LF in the text stands in the page as it is.
struct TextPageParts {
  Text head;
  Text tail;
  Text pairOfSpaces;
  Text lineEnd;
};

// Called before each line of a text, before that line's end is searched:
// true to go on, false to stop.
using LineHook = std::function<bool()>;

// A page style composed from the decoded text rather than from its bytes,
// in two passes: the text goes to it once to be looked at, then again to be
// composed. The text comes as the page's own bytes (platform/page_bytes.h):
// in the first pass always as UTF-8, in the second in the page's encoding; in
// pieces cut anywhere, its line ends as they stood; a text that turns out to
// be in another form than it seemed starts a pass again. Each call of the
// second pass gives the page's next bytes, which stand until the next call.
class TextComposer {
 public:
  virtual ~TextComposer() = default;
  virtual void BeginScan() = 0;
  // The first pass may leave out a line whose first unit beyond spaces,
  // tabs, ideographic spaces, controls, U+FFFE and U+FFFF this is false for.
  virtual bool Scans(char16_t first) const = 0;
  virtual void Scan(std::string_view text) = 0;
  virtual void EndScan() = 0;
  // `form` is how the text was read, known after the first pass.
  virtual std::string_view Begin(TextForm form, PageEncoding encoding) = 0;
  virtual std::string_view Compose(std::string_view text) = 0;
  virtual std::string_view Finish() = 0;
  // GB2312: the page's characters that the code page lacks, each a "?".
  virtual size_t Lost() const = 0;
};

struct TextPageCalls {
  LineHook lineHook;
  // The page encoding the options show now: asked when the page begins and
  // again once its last piece is composed. A page composed in another
  // encoding than the one shown then is composed again, from its text's first
  // byte, in that one.
  std::function<PageEncoding()> encodingNow;
  // The line cursor, as ComposeTextPage keeps it: 1-based start of the line
  // in the text with its pairs replaced, and where the line before ended.
  int32_t* lineStart = nullptr;
  int32_t* linePos = nullptr;
  // How a text without a mark is read, when the user named it; else its
  // first bytes decide.
  std::optional<Reading> named = std::nullopt;
  // A page style of its own; none: the page of `parts`, in one pass.
  TextComposer* composer = nullptr;
};

struct TextPageResult {
  enum Kind { Written, Refused, Stopped };
  Kind kind = Written;
  TextForm form = TextForm::None;  // how the text was read; None for an empty file
  FormChoice choice = FormChoice::None;
  std::optional<int64_t> bytes;    // the page's size, when a page was written
  size_t lost = 0;                 // GB2312: characters the code page lacks, each written as "?"
  int16_t pageNo = 0;              // the number the page was written under, 0 when none
};

// The size of the pieces a text is read in, and of the blocks its page is
// written in.
inline constexpr size_t kTextPiece = size_t{1} << 20;

// Opens `source` under `sourceNo`, reads it as DecodeTextBytes would (its
// mark decides; a text without one is read as named, or as its first bytes
// suggest, and starts again in the GB family where it turns out not to be
// the UTF-8 or Big5 they suggested) and writes its page at `page` under the lowest free number, in the
// encoding `calls` shows when the page is complete (NotChosen: none is
// written). An empty file gives the page of an empty text and no line;
// a UTF-32 mark gives Refused before anything is written; a stop answer of
// the hook gives Stopped. With Written the page stands at its path; with
// anything else, and on every failure (raised as RunError), the former file
// at the path stays as it was and both numbers are free again. `piece` is
// there for tests: the page comes out the same for any size.
TextPageResult WriteTextPage(TextView source, int16_t sourceNo, TextView page, const TextPageParts& parts,
                             const TextPageCalls& calls, size_t piece = kTextPiece);

}  // namespace quill
