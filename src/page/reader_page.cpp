#include "page/reader_page.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "page/index_page.h"
#include "platform/codepage.h"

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

namespace {

// "第", the stand-alone titles' first characters, and "Chapter" in any case.
constexpr TextView kHeadingStarts = u"第序楔引前后尾终番Cc";

// The same looked up straight from the page's bytes: the unit of three bytes
// of UTF-8, or the bytes of a pair of the code page.
struct HeadingStarts {
  std::bitset<0x10000> utf8, codePage;
  HeadingStarts() {
    for (const char16_t u : kHeadingStarts) {
      utf8.set(u);
      codePage.set(u < 0x80 ? u : AnsiBytesTable()[u]);
    }
  }
};

bool MayBeginHeadingAt(PageBytes form, const unsigned char* p, size_t length) {
  static const HeadingStarts starts;
  if (length == 1) return p[0] == 'C' || p[0] == 'c';
  if (form == PageBytes::CodePage) return starts.codePage[p[0] << 8 | p[1]];
  return length == 3 && starts.utf8[(p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)];
}

constexpr bool IsIndentUnit(PageBytes form, const unsigned char* p, size_t length) {
  if (length == 1) return p[0] == ' ' || p[0] == '\t';
  // The ideographic space.
  if (form == PageBytes::CodePage) return p[0] == 0xA1 && p[1] == 0xA1;
  return length == 3 && p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80;
}

// What a paragraph cannot take as it is: a control (a line end among them),
// "&", "<", ">", and the code page's mark of a lost character.
constexpr bool NeedsCare(unsigned char b, PageBytes form) {
  return b < 0x20 || b == '&' || b == '<' || b == '>' || (form == PageBytes::CodePage && b == kLost);
}

// The first byte from `i` that NeedsCare, or `n`.
size_t NextCare(const unsigned char* p, size_t i, size_t n, PageBytes form) {
#ifdef __SSE2__
  const __m128i controls = _mm_set1_epi8(0x1F);
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  const __m128i lost =
      form == PageBytes::CodePage ? _mm_set1_epi8(static_cast<char>(kLost)) : _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A NUL byte matches the zeros that stand for no mark, and is a control anyway.
    const __m128i care = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, controls), controls), _mm_cmpeq_epi8(v, amp)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)), _mm_cmpeq_epi8(v, lost)));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(care)); mask != 0)
      return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && !NeedsCare(p[i], form)) ++i;
  return i;
}

}  // namespace

bool MayBeginHeading(char16_t first) {
  return kHeadingStarts.find(first) != TextView::npos;
}

void ReaderTextPage::Reset(bool composing, PageBytes form) {
  composing_ = composing;
  form_ = form;
  line_ = Line::Leading;
  head_.clear();
  headUnits_ = 0;
  begun_ = false;
  carried_ = 0;
}

void ReaderTextPage::Grow(size_t bytes) {
  const size_t capacity = std::max(2 * capacity_, used_ + bytes + (size_t{1} << 16));
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(grown.get(), out_.get(), used_);
  out_ = std::move(grown);
  capacity_ = capacity;
}

void ReaderTextPage::PutText(TextView text) {
  std::string bytes;
  lost_ += AppendPageText(bytes, form_, text);
  Put(bytes.data(), bytes.size());
}

void ReaderTextPage::BeginScan() {
  contents_.clear();
  headings_ = 0;
  volumes_ = false;
  Reset(false, PageBytes::Utf8);
}

void ReaderTextPage::Scan(std::string_view text) {
  Feed(text);
}

void ReaderTextPage::EndScan() {
  EndLine();
}

void ReaderTextPage::Feed(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  if (carried_ > 0) {
    // The unit the piece before cut, whole now.
    const size_t length = UnitLength(form_, carry_[0]);
    while (carried_ < length && i < n) carry_[carried_++] = p[i++];
    if (carried_ < length) return;
    carried_ = 0;
    Run(carry_, length);
  }
  const size_t took = i + Run(p + i, n - i);
  carried_ = n - took;
  std::memcpy(carry_, p + took, carried_);
}

// Takes the bytes but for a unit cut by their end; gives how many it took.
size_t ReaderTextPage::Run(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (line_ == Line::Body) {
      i = Body(p, i, n);
      if (i == n) break;
      if (p[i] == kLost) return i;
      EndLine();
      // The CR of a CR LF ends the line, the LF an empty one; and a line
      // that begins at once with a unit no heading begins with is a
      // paragraph from its start. Both as below, only sooner.
      if (p[i++] == '\r' && i < n && p[i] == '\n') ++i;
      if (i < n && p[i] > ' ') {
        const size_t length = UnitLength(form_, p[i]);
        if (i + length <= n && !IsIndentUnit(form_, p + i, length) &&
            !MayBeginHeadingAt(form_, p + i, length)) {
          begun_ = true;
          Put("<p>", 3);
          line_ = Line::Body;
        }
      }
      continue;
    }
    if (line_ == Line::Skip) {
      i = NextLineEnd(p, i, n);
      if (i == n) break;
      EndLine();
      ++i;
      continue;
    }
    const unsigned char b = p[i];
    if (b == '\r' || b == '\n') {
      EndLine();
      ++i;
      continue;
    }
    const size_t length = UnitLength(form_, b);
    if (i + length > n) return i;
    if (IsIndentUnit(form_, p + i, length)) {
      if (line_ == Line::Leading) {
        i += length;
        continue;
      }
    } else if (b < 0x20) {
      // A control: left out, though the line's indent ends with it.
      line_ = Line::Head;
      i += length;
      continue;
    } else if (!begun_) {
      begun_ = true;
      if (!MayBeginHeadingAt(form_, p + i, length)) {
        Open();
        continue;
      }
    }
    line_ = Line::Head;
    // The unit, and once the line has begun the units after it that need no
    // closer look, together.
    size_t end = i + length;
    headUnits_ += length == 4 ? 2 : 1;
    while (begun_ && end < n && p[end] >= 0x20 && headUnits_ <= kHeadingMaxUnits) {
      const size_t next = UnitLength(form_, p[end]);
      if (end + next > n) break;
      headUnits_ += next == 4 ? 2 : 1;
      end += next;
    }
    head_.append(reinterpret_cast<const char*>(p + i), end - i);
    i = end;
    if (headUnits_ > kHeadingMaxUnits) Open();
  }
  return n;
}

// Writes the bytes from `i` as a paragraph's, up to the next line end or a
// lost character's mark cut by `n`; gives where it stopped.
size_t ReaderTextPage::Body(const unsigned char* p, size_t i, size_t n) {
  for (;;) {
    const size_t stop = NextCare(p, i, n, form_);
    Put(p + i, stop - i);
    if (stop == n) return n;
    i = stop + 1;
    switch (p[stop]) {
      case '\r':
      case '\n':
        return stop;
      case '&':
        Put("&amp;", 5);
        continue;
      case '<':
        Put("&lt;", 4);
        continue;
      case '>':
        Put("&gt;", 4);
        continue;
      case '\t':
        Put("\t", 1);
        continue;
      case kLost:
        if (stop + 3 > n) return stop;
        // The low half of a pair: its character's "?" stands already.
        if (p[stop + 1] < 0xDC || p[stop + 1] > 0xDF) {
          Put("?", 1);
          ++lost_;
        }
        i = stop + 3;
        continue;
      default:
        continue;  // any other control, which XML cannot hold
    }
  }
}

// The line is a paragraph: in the second pass it goes into the page as it
// comes, in the first it is passed over.
void ReaderTextPage::Open() {
  if (composing_) {
    Put("<p>", 3);
    if (!head_.empty()) Body(reinterpret_cast<const unsigned char*>(head_.data()), 0, head_.size());
    line_ = Line::Body;
  } else {
    line_ = Line::Skip;
  }
  head_.clear();
}

void ReaderTextPage::EndHead() {
  if (!head_.empty()) {
    units_.clear();
    AppendPageUnits(units_, form_, head_);
    const HeadingLevel level = HeadingOf(units_);
    const TextView shown = TrimEnd(units_);
    if (level == HeadingLevel::None) {
      if (composing_) {
        Open();
        Put("</p>\r\n", 6);
      }
    } else if (!composing_) {
      ++headings_;
      volumes_ |= level == HeadingLevel::Volume;
      if (contents_.size() < kContentsCap) contents_.push_back({level, Text(shown)});
    } else {
      ++heading_;
      const std::string_view tag = level == HeadingLevel::Chapter && volumes_ ? "h3" : "h2";
      char number[24];
      const auto written = std::to_chars(number, number + sizeof number, heading_);
      const std::string_view id(number, static_cast<size_t>(written.ptr - number));
      scratch_.clear();
      scratch_.append("<").append(tag).append(" id=\"c").append(id).append("\">");
      title_.clear();
      AppendXmlText(title_, shown);
      lost_ += AppendPageText(scratch_, form_, title_);
      scratch_.append("</").append(tag).append(">\r\n");
      Put(scratch_.data(), scratch_.size());
    }
  }
  head_.clear();
}

std::string_view ReaderTextPage::Begin(const ReaderPageInfo& info, PageBytes form) {
  info_ = info;
  Reset(true, form);
  heading_ = 0;
  lost_ = 0;
  used_ = 0;
  Text page;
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
  PutText(page);
  return {out_.get(), used_};
}

std::string_view ReaderTextPage::Compose(std::string_view text) {
  used_ = 0;
  Feed(text);
  return {out_.get(), used_};
}

std::string_view ReaderTextPage::Finish() {
  used_ = 0;
  EndLine();
  Text page;
  Navigation(info_, page);
  page += u"</body>\r\n</html>\r\n";
  PutText(page);
  return {out_.get(), used_};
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
  std::string bytes;
  AppendPageBytes(bytes, text);
  ReaderTextPage composer;
  composer.BeginScan();
  composer.Scan(bytes);
  composer.EndScan();
  std::string page(composer.Begin(info, PageBytes::Utf8));
  page += composer.Compose(bytes);
  page += composer.Finish();
  return FromUtf8(page);
}

}  // namespace quill
