// Text pages of any text: the page holds the text's lines in order, each pair
// of spaces replaced, and nothing else.

#include "fuzz/fuzz_input.h"
#include "page/page.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text = fuzz::UnitsOf(data, size);
  const Text replaced = ReplaceDoubleSpaces(text);
  // The rule at its plainest: scan left to right, each pair not overlapping one
  // already replaced becomes "&nbsp;&nbsp;".
  Text plain;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u' ' && i + 1 < text.size() && text[i + 1] == u' ') {
      plain += u"&nbsp;&nbsp;";
      i += 2;
    } else {
      plain += text[i++];
    }
  }
  QUILL_FUZZ_CHECK(replaced == plain);

  // Every LF ends a line, alone or after a CR; in the page each line end is CR LF.
  size_t lines = 1;
  Text lineEndsAsCrLf;
  for (size_t i = 0; i < replaced.size(); ++i) {
    if (replaced[i] == kLf) {
      ++lines;
      if (i == 0 || replaced[i - 1] != u'\r') lineEndsAsCrLf += u'\r';
    }
    lineEndsAsCrLf += replaced[i];
  }
  size_t hookCalls = 0;
  const auto page = ComposeTextPage(u"utf-8", u"t", text, [&] { return ++hookCalls > 0; });
  QUILL_FUZZ_CHECK(page.has_value());
  QUILL_FUZZ_CHECK(hookCalls == lines);

  const Text head = BeginTextPage(u"utf-8", u"t");
  const TextView end = u"</p>\r\n</body>\r\n</html>";
  QUILL_FUZZ_CHECK(page->starts_with(head) && page->ends_with(end));
  // Taking "<br />" out after every CR LF of the body gives the replaced text
  // back, its line ends as CR LF (no LF is left inside a line).
  const TextView body = TextView(*page).substr(head.size(), page->size() - head.size() - end.size());
  Text back;
  size_t start = 0;
  for (size_t pos = body.find(kCrLf); pos != TextView::npos; pos = body.find(kCrLf, start)) {
    back.append(body.substr(start, pos - start)).append(kCrLf);
    start = pos + 2;
    QUILL_FUZZ_CHECK(body.substr(start).starts_with(u"<br />"));
    start += 6;
  }
  back.append(body.substr(start));
  QUILL_FUZZ_CHECK(back == lineEndsAsCrLf);

  if (size > 0 && data[0] % 4 == 0) {
    // A stop answer at any line leaves no page.
    size_t calls = 0;
    const size_t stopAt = 1 + data[size - 1] % lines;
    QUILL_FUZZ_CHECK(!ComposeTextPage(u"gb2312", u"t", text, [&] { return ++calls < stopAt; }).has_value());
    QUILL_FUZZ_CHECK(calls == stopAt);
  }
  return 0;
}
