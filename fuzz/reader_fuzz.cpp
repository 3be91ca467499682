// Reader pages of any text: the page is well-formed XML in its declared
// charset (parsed with libxml2 where the build has it), every link within
// the page names an anchor it holds, and the page comes out the same
// whatever pieces the text arrives in.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/encode.h"
#include "fuzz/fuzz_input.h"
#include "page/reader_page.h"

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
  const std::string units = PageBytesOf(text);
  ReaderTextPage composer;
  composer.BeginScan();
  for (size_t k = 0; k < units.size(); k += piece) composer.Scan(std::string_view(units).substr(k, piece));
  composer.EndScan();
  std::string pieces(composer.Begin(info, PageBytes::Utf8));
  for (size_t k = 0; k < units.size(); k += piece) pieces += composer.Compose(std::string_view(units).substr(k, piece));
  pieces += composer.Finish();
  QUILL_FUZZ_CHECK(pieces == ToUtf8(page));

  const std::string bytes =
      info.charset == u"utf-8" ? std::string(EncodeUtf8Page(page).View()) : EncodeAnsiPage(page);
  QUILL_FUZZ_CHECK(WellFormed(bytes, info.charset == u"utf-8" ? "UTF-8" : "GBK"));
  return 0;
}
