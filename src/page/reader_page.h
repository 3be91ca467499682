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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "page/index_page.h"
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
  // The first pass: the text in pieces, cut anywhere but inside a surrogate
  // pair.
  void BeginScan();
  void Scan(TextView piece);
  void EndScan();

  // The second pass, over the same text, appending the page to `page`.
  void Begin(const ReaderPageInfo& info, Text& page);
  void Compose(TextView piece, Text& page);
  void Finish(Text& page);

 private:
  struct Entry {
    HeadingLevel level;
    Text title;
  };
  void Feed(TextView piece, Text* page);
  void EndLine(Text* page);

  // The line being read: its start, up to one unit beyond a heading's
  // length, and whether it has grown past that (a paragraph, open in the
  // page while it streams).
  Text head_;
  bool leading_ = true;
  bool long_ = false;
  char16_t high_ = 0;  // a high surrogate, until the unit after it shows whether it is half of a pair

  // What the first pass found.
  std::vector<Entry> contents_;
  uint64_t headings_ = 0;
  bool volumes_ = false;

  uint64_t heading_ = 0;  // the second pass: headings written so far
  ReaderPageInfo info_;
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
