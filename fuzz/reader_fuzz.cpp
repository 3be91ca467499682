// Reader pages of any text: the page is well-formed XML in its declared
// charset (parsed with libxml2 where the build has it), every link within
// the page names an anchor it holds, and the page comes out the same
// whatever pieces the text arrives in. And a text file of any bytes: its
// reader page, streamed in pieces of any size in either encoding, is the
// page of the whole decoded text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/text_page.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "page/reader_page.h"
#include "platform/run_error.h"
#include "platform/utf.h"
#include "run/reader_composer.h"

#ifdef QUILL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

using namespace quill;

namespace {

// True when `bytes` parse as XML given `encoding`.
bool WellFormed(const std::string& bytes, const char* encoding) {
#ifdef QUILL_HAVE_LIBXML2
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                              XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) return false;
  xmlFreeDoc(doc);
#else
  (void)bytes;
  (void)encoding;
#endif
  return true;
}

// The reader page of `bytes` as a file, streamed in pieces of `piece` bytes,
// against the page of the whole decoded text, where a surrogate that is
// half of no pair is U+FFFD, as every streamed page reads it.
void CheckStreamedPage(std::string bytes, size_t piece, PageEncoding encoding) {
  namespace fs = std::filesystem;
  const fs::path& folder = fuzz::TheFolder("reader");
  const fs::path source = folder / "a.txt", target = folder / "a.html";
  std::ofstream(source, std::ios::binary) << bytes;
  const TextView charset = encoding == PageEncoding::Utf8 ? u"utf-8" : u"gb2312";

  std::optional<TextReadResult> read;
  try {
    if (!bytes.empty()) read = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
  } catch (const RunError&) {
  }
  if (!bytes.empty() && (!read || read->kind == TextReadResult::Refused)) {
    fs::remove(source);
    return;
  }
  Text text = read ? read->text : Text();
  for (size_t i = 0; i < text.size(); ++i) {
    if (utf::PairAt(text.data(), i, text.size())) {
      ++i;
    } else if (utf::IsSurrogate(text[i])) {
      text[i] = u'\uFFFD';
    }
  }
  ReaderPageInfo info{Text(charset), u"a", false, {}, u"b.html", u"index.html"};
  ReaderComposer composer(info);
  info.traditional = read && read->form == TextForm::Big5;
  const Text whole = ComposeReaderPage(info, text);

  TextPageCalls calls{[] { return true; }, [encoding] { return encoding; }};
  calls.composer = &composer;
  const TextPageResult result = WriteTextPage(fuzz::AsText(source.native()), 1, fuzz::AsText(target.native()),
                                              TextPageParts{}, calls, piece);
  QUILL_FUZZ_CHECK(result.kind == TextPageResult::Written);
  std::ifstream in(target, std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  size_t lost = 0;
  const std::string expected = encoding == PageEncoding::Utf8 ? std::string(EncodeUtf8Page(whole).View())
                                                              : EncodeAnsiPage(whole, &lost);
  QUILL_FUZZ_CHECK(page == expected);
  QUILL_FUZZ_CHECK(result.lost == lost);
  in.close();  // Windows removes no file that is open
  fs::remove(target);
  fs::remove(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text = fuzz::UnitsOf(data, size);
  const ReaderPageInfo info{size % 2 == 0 ? Text(u"utf-8") : Text(u"gb2312"),
                            u"<t> & \"t\"",
                            size % 3 == 0,
                            size % 5 == 0 ? Text(u"前 & 后.html") : Text(),
                            u"下一篇.html",
                            size % 7 == 0 ? Text() : Text(u"index.html")};
  const Text page = ComposeReaderPage(info, text);

  // Every link within the page names an anchor of it.
  for (size_t at = page.find(u"href=\"#"); at != Text::npos; at = page.find(u"href=\"#", at + 1)) {
    const size_t start = at + 7;
    const Text id = page.substr(start, page.find(u'"', start) - start);
    QUILL_FUZZ_CHECK(page.find(u" id=\"" + id + u"\"") != Text::npos);
  }

  // In pieces of any size, cut anywhere, the same page.
  const size_t piece = 1 + (size > 0 ? data[0] % 17 : 0);
  std::string units;
  AppendPageBytes(units, text);
  ReaderTextPage composer;
  composer.BeginScan();
  for (size_t k = 0; k < units.size(); k += piece) composer.Scan(std::string_view(units).substr(k, piece));
  composer.EndScan();
  std::string pieces(composer.Begin(info, PageBytes::Utf8));
  for (size_t k = 0; k < units.size(); k += piece)
    pieces += composer.Compose(std::string_view(units).substr(k, piece));
  pieces += composer.Finish();
  QUILL_FUZZ_CHECK(pieces == ToUtf8(page));

  const std::string bytes =
      info.charset == u"utf-8" ? std::string(EncodeUtf8Page(page).View()) : EncodeAnsiPage(page);
  QUILL_FUZZ_CHECK(WellFormed(bytes, info.charset == u"utf-8" ? "UTF-8" : "GBK"));

  CheckStreamedPage(std::string(reinterpret_cast<const char*>(data), size), 4 + (size > 0 ? data[0] % 29 : 0),
                    size > 2 && data[2] % 2 == 0 ? PageEncoding::Utf8 : PageEncoding::Gb2312);
  return 0;
}
