// Text pages of any text: the page holds the text's lines in order, each pair
// of spaces replaced, and nothing else. And a text file of any bytes, its
// page written piece by piece, pieces of any size, stopped at any line: the
// page is the page of the whole text, and a stop or an error leaves no file.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/text_page.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "page/page.h"
#include "platform/files.h"
#include "platform/run_error.h"

using namespace quill;

namespace {

namespace fs = std::filesystem;
using fuzz::AsText;

const fs::path& TheFolder() { return fuzz::TheFolder("page"); }

// The page of `bytes` as a file, written piece by piece in pieces of `piece`
// bytes, with the hook answering stop at its call `stopAt` (never when 0),
// checked against the page of the whole decoded text.
void CheckStreamedPage(std::string bytes, size_t piece, size_t stopAt, PageEncoding encoding) {
  const fs::path source = TheFolder() / "a.txt", target = TheFolder() / "a.html";
  std::ofstream(source, std::ios::binary) << bytes;
  const TextView charset = encoding == PageEncoding::Utf8 ? u"utf-8" : u"gb2312";
  const TextPageParts parts{BeginTextPage(charset, u"a"), Text(kTextPageEnd), Text(kPairOfSpacesMarkup),
                            Text(kLineEndMarkup)};

  // The whole text's page, or the error it raises; no hook call for an empty file.
  std::optional<Text> whole;
  int error = 0;
  size_t lines = 0;
  bool refused = false;
  try {
    if (bytes.empty()) {
      whole = ComposeEmptyTextPage(charset, u"a");
    } else {
      const TextReadResult read = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
      refused = read.kind == TextReadResult::Refused;
      if (!refused) whole = ComposeTextPage(charset, u"a", read.text, [&] { return ++lines > 0; });
    }
  } catch (const RunError& e) {
    error = e.Number();
  }

  size_t calls = 0;
  const TextPageCalls hooks{[&] { return ++calls != stopAt; }, [encoding] { return encoding; }};
  TextPageResult result;
  int streamedError = 0;
  try {
    result = WriteTextPage(AsText(source.native()), 1, AsText(target.native()), parts, hooks, piece);
  } catch (const RunError& e) {
    streamedError = e.Number();
  }
  QUILL_FUZZ_CHECK(!FileTable::Instance().IsOpen(1) && !FileTable::Instance().IsOpen(2));
  if (streamedError == 0 && result.kind == TextPageResult::Stopped) {
    QUILL_FUZZ_CHECK(stopAt != 0 && calls == stopAt);
  } else if (error != 0) {
    // The whole text's error, once the lines before it went by.
    QUILL_FUZZ_CHECK(streamedError == error && (stopAt == 0 || calls < stopAt));
  } else if (refused) {
    QUILL_FUZZ_CHECK(streamedError == 0 && result.kind == TextPageResult::Refused && calls == 0);
  } else {
    // A stop at any of the whole text's lines would have stopped it.
    QUILL_FUZZ_CHECK(streamedError == 0 && result.kind == TextPageResult::Written && calls >= lines);
    QUILL_FUZZ_CHECK(stopAt == 0 || stopAt > lines);
    std::ifstream in(target, std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(in), {}};
    const std::string expected =
        encoding == PageEncoding::Utf8 ? std::string(EncodeUtf8Page(*whole).View()) : EncodeAnsiPage(*whole);
    QUILL_FUZZ_CHECK(page == expected);
    in.close();  // Windows removes no file that is open
    fs::remove(target);
  }
  // Nothing but the text is left: no page after a stop or an error, and
  // never a temporary file.
  fs::remove(source);
  QUILL_FUZZ_CHECK(fs::is_empty(TheFolder()));
}

}  // namespace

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

  // The same bytes as a text file, in pieces of 4 to 32 bytes, in either
  // encoding, stopped at one of the first lines or not at all.
  const size_t piece = 4 + (size > 0 ? data[0] % 29 : 0);
  const size_t stopAt = size > 1 && data[1] % 3 == 0 ? 1 + data[size - 1] % 8 : 0;
  CheckStreamedPage(std::string(reinterpret_cast<const char*>(data), size), piece, stopAt,
                    size > 2 && data[2] % 2 == 0 ? PageEncoding::Utf8 : PageEncoding::Gb2312);
  return 0;
}
