#pragma once
// A text's page in the reading layout: each line a paragraph, chapter titles
// as headings with a contents list at the top, links to the folder's
// previous and next text, and a small style sheet for screens of any size,
// light or dark. Unlike the plain text page, everything that comes in is
// escaped, so the page is well-formed XML whatever the text holds.
//
// The page is composed in two passes over the text, each fed in pieces cut
// anywhere: the first only finds the headings (for the contents list at the
// top), the second writes the page. Neither holds more than the start of one
// line and the contents list, so a text of any size takes bounded memory.
// The text comes as the page's bytes (platform/page_bytes.h): a paragraph
// goes into the page by a copy, and only a line that may be a heading is
// looked at unit by unit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "page/index_page.h"
#include "platform/page_bytes.h"
#include "platform/text.h"

namespace quill {

enum class HeadingLevel { None, Volume, Chapter };

// The longest line, in units, that can be a heading: titles are short, and
// a longer line that starts like one is prose.
inline constexpr size_t kHeadingMaxUnits = 35;

// How many headings the contents list shows at most. A text with more still
// gets every heading and its anchor; the list names the first ones and says
// how many there are. Its titles are the only thing the first pass keeps,
// so this bounds the memory a text of any number of headings takes.
inline constexpr size_t kContentsCap = 10000;

// The heading rule. `line` is one line of the text: "第" with a number
// (digits, full-width digits or Chinese numerals) and one of 章回节卷集部篇话
// and an optional title; 序章, 楔子, 引子, 序言, 前言, 后记, 尾声, 终章 or
// 番外 with an optional title; "Chapter 12". 卷 and 部 are volumes. Never a
// line longer than kHeadingMaxUnits, nor one that only begins like a title
// (第三部分, 第二节课, 第一集团军, a sentence).
HeadingLevel HeadingOf(TextView line);

// False for a line whose first unit beyond its indent rules out a heading,
// which so needs no closer look: a quick test ahead of HeadingOf.
bool MayBeginHeading(char16_t first);

// The paragraph rule: the line without the spaces at its start (ASCII
// spaces, tabs and the ideographic space that novels indent with: the style
// sheet indents now). Empty for a line that makes no paragraph.
TextView ParagraphText(TextView line);

// Appends `text` as XML character data: "&", "<" and ">" as references, and
// what XML cannot hold left out (C0 controls but tab, LF and CR; U+FFFE and
// U+FFFF; a surrogate that is not half of a pair).
void AppendXmlText(Text& out, TextView text);

struct ReaderPageInfo {
  Text charset;
  Text title;
  bool traditional = false;  // the text was read as Big5: zh-Hant
  Text previous, next;       // the pages beside this one by file name; empty for none
  Text contents;             // the folder's contents page by file name; empty for none
};

class ReaderTextPage {
 public:
  // The first pass: the text in the Utf8 form of platform/page_bytes.h, in
  // pieces cut anywhere.
  void BeginScan();
  void Scan(std::string_view text);
  void EndScan();

  // The second pass, over the same text in `form`, which is the page's own:
  // each gives the page's next bytes, which stand until the next call.
  std::string_view Begin(const ReaderPageInfo& info, PageBytes form);
  std::string_view Compose(std::string_view text);
  std::string_view Finish();
  // Characters of the page that the code page lacks, each written as "?".
  size_t Lost() const { return lost_; }

 private:
  struct Entry {
    HeadingLevel level;
    Text title;
  };
  // Where a line stands: its indent; its start, which may be a heading;
  // a paragraph going into the page as it comes; or, in the first pass, a
  // line that is no heading, passed over.
  enum class Line { Leading, Head, Body, Skip };

  void Feed(std::string_view text);
  size_t Run(const unsigned char* p, size_t n);
  size_t Body(const unsigned char* p, size_t i, size_t n);
  void Open();
  void EndHead();
  void Reset(bool composing, PageBytes form);
  [[gnu::noinline]] void Grow(size_t bytes);
  void PutText(TextView text);

  // The line's end: a paragraph's closed, a line that may be a heading
  // decided.
  void EndLine() {
    if (line_ == Line::Leading) return;
    if (line_ == Line::Body) Put("</p>\r\n", 6);
    if (line_ == Line::Head) EndHead();
    line_ = Line::Leading;
    headUnits_ = 0;
    begun_ = false;
  }
  char* Room(size_t bytes) {
    if (capacity_ - used_ < bytes) Grow(bytes);
    return out_.get() + used_;
  }
  void Put(const void* bytes, size_t size) {
    std::memcpy(Room(size), bytes, size);
    used_ += size;
  }

  bool composing_ = false;
  PageBytes form_ = PageBytes::Utf8;
  Line line_ = Line::Leading;
  // The line's units so far (a heading's length and one more at most), their
  // number, and whether one of them is more than indent.
  std::string head_;
  Text units_;  // the same as units, once the line ends
  size_t headUnits_ = 0;
  bool begun_ = false;
  unsigned char carry_[4] = {};  // a unit cut by the end of a piece
  size_t carried_ = 0;

  // What the first pass found.
  std::vector<Entry> contents_;
  uint64_t headings_ = 0;
  bool volumes_ = false;

  uint64_t heading_ = 0;  // the second pass: headings written so far
  ReaderPageInfo info_;
  std::unique_ptr<char[]> out_;  // the page's bytes of one call
  size_t capacity_ = 0;
  size_t used_ = 0;
  size_t lost_ = 0;
  Text title_;           // a heading's, as the page shows it
  std::string scratch_;  // a heading's bytes
};

// A picture's page in the reading layout: the picture fitted to the screen
// (`width` and `height` as the picture is shown, declared when known), its
// file name under it, and the folder's previous and next picture.
Text ComposeReaderPicturePage(const ReaderPageInfo& info, TextView pictureName, int32_t width,
                              int32_t height);

// A folder's contents page in the reading layout: the entries of its index
// page (sub-folders, texts by title, pictures as previews) in the order
// given, with the reader pages' style sheet. Names are escaped and links
// percent-encoded as on the index page.
Text ComposeReaderContentsPage(TextView charset, TextView title, const std::vector<IndexEntry>& entries);

// Both passes over a text in memory.
Text ComposeReaderPage(const ReaderPageInfo& info, TextView text);

}  // namespace quill
