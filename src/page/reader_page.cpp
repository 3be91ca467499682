#include "page/reader_page.h"

#include <algorithm>
#include <array>

#include "page/index_page.h"

namespace quill {
namespace {

constexpr TextView kDocType =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

// The measure is 40 ideographs of the body's size, centred, with margins
// on a phone; a sans-serif stack, which reads better than the thin Song
// faces on screens of every density, for each system's Chinese faces.
constexpr TextView kStyle =
    u"<style type=\"text/css\">\r\n"
    u"body { margin: 0 auto; padding: 1em 1.2em 3em; max-width: 40em; font-size: 1.15em; line-height: "
    u"1.8;\r\n"
    u"  font-family: \"PingFang SC\", \"Hiragino Sans GB\", \"Microsoft YaHei\", \"Noto Sans CJK SC\",\r\n"
    u"    \"Source Han Sans SC\", \"WenQuanYi Micro Hei\", sans-serif;\r\n"
    u"  color: #222; background: #faf8f3; overflow-wrap: break-word; word-wrap: break-word; }\r\n"
    u":lang(zh-Hant) body, body:lang(zh-Hant) { font-family: \"PingFang TC\", \"Hiragino Sans CNS\",\r\n"
    u"    \"Microsoft JhengHei\", \"Noto Sans CJK TC\", \"Source Han Sans TC\", sans-serif; }\r\n"
    u"p { margin: 0 0 0.6em; text-indent: 2em; }\r\n"
    u"h1, h2, h3 { line-height: 1.4; text-align: center; }\r\n"
    u"h1 { font-size: 1.6em; margin: 1em 0; }\r\n"
    u"h2 { font-size: 1.3em; margin: 2em 0 1em; }\r\n"
    u"h3 { font-size: 1.15em; margin: 1.6em 0 0.8em; }\r\n"
    u"a { color: #1a5fb4; text-decoration: none; }\r\n"
    u".nav { text-align: center; margin: 1em 0; }\r\n"
    u".toc { list-style: none; padding: 0; margin: 1em 0 2em; }\r\n"
    u".toc li { margin: 0.3em 0; }\r\n"
    u".toc li.sub { padding-left: 2em; }\r\n"
    u".more { text-indent: 0; color: #666; }\r\n"
    u".picture { text-align: center; margin: 1em 0; }\r\n"
    u".picture img { max-width: 100%; height: auto; }\r\n"
    u".caption { text-indent: 0; text-align: center; }\r\n"
    u"@media (prefers-color-scheme: dark) {\r\n"
    u"  body { color: #ddd8ce; background: #1b1b1d; }\r\n"
    u"  a { color: #8ab4f8; }\r\n"
    u"  .more { color: #999; }\r\n"
    u"}\r\n"
    u"</style>\r\n";

constexpr bool IsIndent(char16_t u) {
  return u == u' ' || u == u'\t' || u == u'\u3000';
}

constexpr bool IsSeparator(char16_t u) {
  return IsIndent(u) || u == u'\u00A0' || u == u'\uFF1A' || u == u':' || u == u'\u3001' || u == u'\uFF0E' ||
         u == u'.' || u == u'\u00B7' || u == u'-' || u == u'\u2014' || u == u'\u2013' || u == u'_';
}

// What ends a sentence or joins clauses: a line that holds one right after a
// would-be title's number is prose.
constexpr bool IsClausePunctuation(char16_t u) {
  return u == u'\u3002' || u == u'\uFF0C' || u == u'\uFF01' || u == u'\uFF1F' || u == u'\uFF1B' ||
         u == u',' || u == u'!' || u == u'?' || u == u';';
}

// A unit that goes into a line as it is: no control, no line end, no
// surrogate, no non-character.
constexpr bool IsPlain(char16_t u) {
  return u >= 0x20 && (u < 0xD800 || (u >= 0xE000 && u < 0xFFFE));
}

constexpr bool IsDigit(char16_t u) {
  return (u >= u'0' && u <= u'9') || (u >= u'\uFF10' && u <= u'\uFF19');
}

constexpr bool IsChineseNumeral(char16_t u) {
  for (const char16_t n : u"零〇一二三四五六七八九十百千万两") {
    if (u == n) return true;
  }
  return false;
}

bool Contains(TextView set, char16_t u) {
  return set.find(u) != TextView::npos;
}

// Words in which a chapter marker begins something else: "第三部分",
// "第二节课", "第一集团军", "第一回合".
constexpr std::array<TextView, 14> kFalseFriends = {u"部分", u"部门", u"部队", u"节课", u"节目",
                                                    u"集团", u"集体", u"集中", u"回合", u"话题",
                                                    u"章程", u"篇幅", u"卷子", u"回到"};

// A title that follows a heading's number or word: nothing, a separator and
// anything, or (`joined`) words that run on without one but hold no clause
// punctuation and begin no false friend.
bool TitleFollows(TextView marker, TextView rest, bool joined) {
  if (rest.empty() || IsSeparator(rest.front())) return true;
  if (!joined) return false;
  for (const TextView word : kFalseFriends) {
    if (word.size() == marker.size() + 1 && word.starts_with(marker) && rest.front() == word.back())
      return false;
  }
  return std::none_of(rest.begin(), rest.end(), IsClausePunctuation);
}

TextView TrimEnd(TextView line) {
  while (!line.empty() && IsSeparator(line.back()) && line.back() != u'.') line.remove_suffix(1);
  return line;
}

// A name as text and as an attribute: what XML cannot hold left out, the
// double quote as a reference.
Text XmlAttribute(TextView text) {
  Text out;
  size_t from = 0;
  for (size_t quote = text.find(u'"'); quote != TextView::npos; quote = text.find(u'"', from)) {
    AppendXmlText(out, text.substr(from, quote - from));
    out += u"&quot;";
    from = quote + 1;
  }
  AppendXmlText(out, text.substr(from));
  return out;
}

// "上一篇 · 目录 · 下一篇", each only where there is a page.
void Navigation(const ReaderPageInfo& info, Text& page) {
  Text links;
  const auto link = [&links](const Text& target, TextView rel, TextView label) {
    if (target.empty()) return;
    if (!links.empty()) links += u" · ";
    links +=
        u"<a href=\"" + PercentEncode(target) + u"\" rel=\"" + Text(rel) + u"\">" + Text(label) + u"</a>";
  };
  link(info.previous, u"prev", u"上一篇");
  link(info.contents, u"contents", u"目录");
  link(info.next, u"next", u"下一篇");
  if (links.empty()) return;
  page += u"<div class=\"nav\">" + links + u"</div>\r\n";
}

// Everything up to the body's first navigation, and that; gives the title
// escaped.
Text ReaderHead(const ReaderPageInfo& info, Text& page) {
  const TextView lang = info.traditional ? u"zh-Hant" : u"zh-Hans";
  Text title;
  AppendXmlText(title, info.title);
  page += kDocType;
  page += u"\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + Text(lang) + u"\" xml:lang=\"" +
          Text(lang) + u"\">\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
          info.charset + u"\" />\r\n";
  page += u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\r\n";
  page += u"<meta name=\"color-scheme\" content=\"light dark\" />\r\n";
  page += u"<title>" + title + u"</title>\r\n";
  page += kStyle;
  page += u"</head>\r\n\r\n<body>\r\n";
  Navigation(info, page);
  return title;
}

}  // namespace

HeadingLevel HeadingOf(TextView line) {
  line = TrimEnd(ParagraphText(line));
  if (line.empty() || line.size() > kHeadingMaxUnits) return HeadingLevel::None;
  // A line that ends a sentence is one.
  if (IsClausePunctuation(line.back())) return HeadingLevel::None;

  if (line.front() == u'第') {
    size_t k = 1;
    if (k < line.size() && IsDigit(line[k])) {
      while (k < line.size() && k <= 7 && IsDigit(line[k])) ++k;
    } else {
      while (k < line.size() && k <= 10 && IsChineseNumeral(line[k])) ++k;
    }
    if (k == 1 || k >= line.size() || !Contains(u"章回节節卷集部篇话話", line[k])) return HeadingLevel::None;
    if (!TitleFollows(line.substr(k, 1), line.substr(k + 1), true)) return HeadingLevel::None;
    return line[k] == u'卷' || line[k] == u'部' ? HeadingLevel::Volume : HeadingLevel::Chapter;
  }

  for (const TextView word :
       {u"序章", u"楔子", u"引子", u"序言", u"前言", u"后记", u"尾声", u"终章", u"番外"}) {
    if (line.starts_with(word)) {
      // 番外 runs on into its number or name: "番外一", "番外篇".
      return TitleFollows(word, line.substr(word.size()), word == u"番外") ? HeadingLevel::Chapter
                                                                           : HeadingLevel::None;
    }
  }

  // "Chapter 12", "CHAPTER XII", in any case.
  constexpr TextView kChapter = u"chapter";
  if (line.size() > kChapter.size() + 1) {
    for (size_t i = 0; i < kChapter.size(); ++i) {
      if ((line[i] | 0x20) != kChapter[i]) return HeadingLevel::None;
    }
    size_t k = kChapter.size();
    if (!IsIndent(line[k])) return HeadingLevel::None;
    while (k < line.size() && IsIndent(line[k])) ++k;
    const size_t number = k;
    while (k < line.size() && (IsDigit(line[k]) || Contains(u"IVXLC", line[k]))) ++k;
    if (k == number || !TitleFollows({}, line.substr(k), false)) return HeadingLevel::None;
    return HeadingLevel::Chapter;
  }
  return HeadingLevel::None;
}

TextView ParagraphText(TextView line) {
  while (!line.empty() && IsIndent(line.front())) line.remove_prefix(1);
  return line;
}

void AppendXmlText(Text& out, TextView text) {
  const char16_t* t = text.data();
  const size_t n = text.size();
  size_t plain = 0;  // the start of the units not yet appended, which need nothing
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = t[i];
    // Most units need nothing: one test sends the rest to a closer look.
    if ((u >= 0x40 && u < 0xD800) || (u >= 0xE000 && u < 0xFFFE) ||
        (u >= 0x20 && u < 0x40 && u != u'&' && u != u'<' && u != u'>')) {
      continue;
    }
    out.append(t + plain, i - plain);
    plain = i + 1;
    switch (u) {
      case u'&':
        out += u"&amp;";
        continue;
      case u'<':
        out += u"&lt;";
        continue;
      case u'>':
        out += u"&gt;";
        continue;
      case u'\t':
      case u'\n':
      case u'\r':
        out.push_back(u);
        continue;
      default:
        break;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      out.append(t + i, 2);
      ++i;
      plain = i + 1;
    }
    // Anything else is what XML cannot hold, and is left out.
  }
  out.append(t + plain, n - plain);
}

void ReaderTextPage::BeginScan() {
  contents_.clear();
  headings_ = 0;
  volumes_ = false;
  head_.clear();
  leading_ = true;
  long_ = false;
  high_ = 0;
}

void ReaderTextPage::Scan(TextView piece) {
  Feed(piece, nullptr);
}

void ReaderTextPage::EndScan() {
  high_ = 0;
  EndLine(nullptr);
}

// A line's start is gathered unit by unit until it is too long for a
// heading; the rest of a long line goes into the page in runs.
void ReaderTextPage::Feed(TextView piece, Text* page) {
  for (size_t i = 0; i < piece.size(); ++i) {
    char16_t u = piece[i];
    if (u == u'\n' || u == u'\r') {
      high_ = 0;
      EndLine(page);
      continue;
    }
    if (long_) {
      // The run up to the line's end, escaped as it goes; a high surrogate
      // at the piece's end waits for its other half.
      size_t end = i;
      while (end < piece.size() && piece[end] != u'\n' && piece[end] != u'\r') ++end;
      size_t stop = end;
      if (stop == piece.size() && piece[stop - 1] >= 0xD800 && piece[stop - 1] <= 0xDBFF) --stop;
      if (page != nullptr) {
        if (high_ != 0 && u >= 0xDC00 && u <= 0xDFFF) {
          page->push_back(high_);
          page->push_back(u);
          ++i;
        }
        if (stop > i) AppendXmlText(*page, piece.substr(i, stop - i));
      }
      high_ = stop < end ? piece[stop] : 0;
      i = end - 1;
      continue;
    }
    if (leading_ && IsIndent(u)) continue;
    leading_ = false;
    if (high_ == 0 && IsPlain(u)) {
      // A stretch of units that need nothing, as far as a heading reaches.
      const size_t room = kHeadingMaxUnits + 1 - head_.size();
      size_t end = i + 1;
      while (end < piece.size() && end - i < room && IsPlain(piece[end])) ++end;
      head_.append(piece.data() + i, end - i);
      i = end - 1;
      u = 0;
    }
    // A surrogate that is half of no pair is dropped here, so that a line
    // of them makes no paragraph.
    if (high_ != 0) {
      const char16_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        head_.push_back(high);
        head_.push_back(u);
        u = 0;
      }
    }
    if (u == 0) {
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
      continue;
    } else if ((u < 0x20 && u != u'\t') || u == 0xFFFE || u == 0xFFFF || (u >= 0xDC00 && u <= 0xDFFF)) {
      continue;
    } else {
      head_.push_back(u);
    }
    if (head_.size() > kHeadingMaxUnits) {
      long_ = true;
      if (page != nullptr) {
        *page += u"<p>";
        AppendXmlText(*page, head_);
      }
    }
  }
}

void ReaderTextPage::EndLine(Text* page) {
  if (long_) {
    if (page != nullptr) *page += u"</p>\r\n";
  } else if (!head_.empty()) {
    const HeadingLevel level = HeadingOf(head_);
    const TextView shown = TrimEnd(head_);
    if (level == HeadingLevel::None) {
      if (page != nullptr) {
        *page += u"<p>";
        AppendXmlText(*page, head_);
        *page += u"</p>\r\n";
      }
    } else if (page == nullptr) {
      ++headings_;
      volumes_ |= level == HeadingLevel::Volume;
      if (contents_.size() < kContentsCap) contents_.push_back({level, Text(shown)});
    } else {
      ++heading_;
      const TextView tag = level == HeadingLevel::Chapter && volumes_ ? u"h3" : u"h2";
      *page += u"<" + Text(tag) + u" id=\"c" + Decimal(static_cast<long long>(heading_)) + u"\">";
      AppendXmlText(*page, shown);
      *page += u"</" + Text(tag) + u">\r\n";
    }
  }
  head_.clear();
  leading_ = true;
  long_ = false;
}

void ReaderTextPage::Begin(const ReaderPageInfo& info, Text& page) {
  info_ = info;
  head_.clear();
  leading_ = true;
  long_ = false;
  high_ = 0;
  heading_ = 0;
  const Text title = ReaderHead(info, page);
  page += u"<h1>" + title + u"</h1>\r\n";
  if (headings_ >= 2) {
    page += u"<ul class=\"toc\">\r\n";
    uint64_t number = 0;
    for (const Entry& entry : contents_) {
      ++number;
      const bool sub = volumes_ && entry.level == HeadingLevel::Chapter;
      page += Text(sub ? u"<li class=\"sub\">" : u"<li>") + u"<a href=\"#c" +
              Decimal(static_cast<long long>(number)) + u"\">";
      AppendXmlText(page, entry.title);
      page += u"</a></li>\r\n";
    }
    page += u"</ul>\r\n";
    if (headings_ > contents_.size()) {
      page += u"<p class=\"more\">目录只列出前 " + Decimal(static_cast<long long>(contents_.size())) +
              u" 个标题，共 " + Decimal(static_cast<long long>(headings_)) + u" 个。</p>\r\n";
    }
  }
}

void ReaderTextPage::Compose(TextView piece, Text& page) {
  Feed(piece, &page);
}

void ReaderTextPage::Finish(Text& page) {
  high_ = 0;
  EndLine(&page);
  Navigation(info_, page);
  page += u"</body>\r\n</html>\r\n";
}

Text ComposeReaderPicturePage(const ReaderPageInfo& info, TextView pictureName, int32_t width,
                              int32_t height) {
  Text page;
  ReaderHead(info, page);
  const Text name = XmlAttribute(pictureName);
  // The size stays declared, so the page does not move as the picture
  // comes; the style sheet fits it to the screen, its proportions kept.
  const Text size = width > 0 && height > 0
                        ? u" width=\"" + Decimal(width) + u"\" height=\"" + Decimal(height) + u"\""
                        : Text();
  page += u"<div class=\"picture\"><img src=\"" + PercentEncode(pictureName) + u"\"" + size + u" alt=\"" +
          name + u"\" /></div>\r\n";
  page += u"<p class=\"caption\">" + name + u"</p>\r\n";
  Navigation(info, page);
  page += u"</body>\r\n</html>\r\n";
  return page;
}

Text ComposeReaderContentsPage(TextView charset, TextView title, const std::vector<IndexEntry>& entries) {
  Text page;
  const Text heading = ReaderHead({Text(charset), Text(title), false, {}, {}, {}}, page);
  page += u"<h1>" + heading + u"</h1>\r\n<ul class=\"toc\">\r\n";
  for (const IndexEntry& entry : entries) {
    const Text name = XmlAttribute(entry.name);
    page += u"<li><a href=\"" + PercentEncode(entry.link) + u"\">";
    switch (entry.kind) {
      case IndexEntry::Kind::Folder:
        page += name + u"/";
        break;
      case IndexEntry::Kind::TextFile:
        page += name;
        break;
      case IndexEntry::Kind::Picture: {
        // The preview's size declared as on the index page, so the list does
        // not move as the pictures come.
        page += u"<img src=\"" + PercentEncode(entry.picture) + u"\"" +
                PreviewDimensions(entry.width, entry.height) + u" alt=\"" + name + u"\" /><br />" + name;
        break;
      }
    }
    page += u"</a></li>\r\n";
  }
  page += u"</ul>\r\n</body>\r\n</html>\r\n";
  return page;
}

Text ComposeReaderPage(const ReaderPageInfo& info, TextView text) {
  ReaderTextPage composer;
  composer.BeginScan();
  composer.Scan(text);
  composer.EndScan();
  Text page;
  composer.Begin(info, page);
  composer.Compose(text, page);
  composer.Finish(page);
  return page;
}

}  // namespace quill
