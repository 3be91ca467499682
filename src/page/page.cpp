#include "page/page.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {
namespace {

constexpr TextView kDocType =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
constexpr TextView kHtmlStart = u"<html xmlns=\"http://www.w3.org/1999/xhtml\">";
constexpr TextView kNbspPair = kPairOfSpacesMarkup;
constexpr TextView kTextEnd = kTextPageEnd;

// The first place at or after `from` where a pair of spaces begins or an LF
// stands, or `n`: the only places at which a line needs more than a copy.
size_t NextPairOrLf(const char16_t* t, size_t from, size_t n) {
  size_t i = from;
#ifdef __SSE2__
  // Each unit against the one after it, eight at a time.
  const __m128i space = _mm_set1_epi16(u' '), lf = _mm_set1_epi16(u'\n');
  for (; i + 9 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
    const __m128i hit =
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(a, space), _mm_cmpeq_epi16(b, space)), _mm_cmpeq_epi16(a, lf));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
#endif
  for (; i < n; ++i) {
    if (t[i] == u'\n' || (t[i] == u' ' && i + 1 < n && t[i + 1] == u' ')) return i;
  }
  return n;
}

// Where a line ends: `begin` is the index of its CR LF or lone LF (the text's
// length when it is the last line), `next` the index of the next line.
struct LineEnd {
  size_t begin;
  size_t next;
};

// A line ends at CR LF or at an LF alone: texts written here end their lines
// with LF, and one paragraph for a whole poem or list is no page anyone wants.
// A CR alone stays text; in LF CR the CR begins the next line.
LineEnd EndAtLf(const char16_t* t, size_t lineStart, size_t lf, size_t n) {
  if (lf == n) return {n, n};
  const size_t begin = (lf > lineStart && t[lf - 1] == u'\r') ? lf - 1 : lf;
  return {begin, lf + 1};
}

// Appends the line of `text` that begins at `start`, each pair of spaces
// replaced, and returns where it ends. Pairs never reach across a line end,
// so replacing line by line gives what replacing the whole text first would.
LineEnd AppendReplacedLine(Text& out, TextView text, size_t start, size_t& added) {
  const char16_t* t = text.data();
  const size_t n = text.size();
  size_t copied = start;
  size_t i = NextPairOrLf(t, start, n);
  while (i < n && t[i] == u' ') {
    out.append(t + copied, i - copied);
    out.append(kNbspPair);
    added += kNbspPair.size() - 2;
    copied = i + 2;
    i = NextPairOrLf(t, copied, n);
  }
  // A pair ends in a space, so a CR just before the LF is never inside one.
  const LineEnd end = EndAtLf(t, start, i, n);
  out.append(t + copied, end.begin - copied);
  return end;
}

// Exactly the units a text page's body adds to its text: ten for each pair of
// spaces, and for each line end what CR LF and "<br />" add to it (one more
// for a lone LF, which grows into CR LF).
size_t BodyExtra(TextView text) {
  const char16_t* t = text.data();
  const size_t n = text.size();
  size_t extra = 0;
  for (size_t i = NextPairOrLf(t, 0, n); i < n;) {
    if (t[i] == u' ') {
      extra += kNbspPair.size() - 2;
      i = NextPairOrLf(t, i + 2, n);
    } else {
      // The line end's CR LF is one or two units of the text already.
      extra += kLineEndMarkup.size() - ((i > 0 && t[i - 1] == u'\r') ? 2 : 1);
      i = NextPairOrLf(t, i + 1, n);
    }
  }
  return extra;
}

void AppendLine(Text& page, TextView line) {
  page.append(line);
  page.append(kCrLf);
}

void AppendHead(Text& page, TextView charset, TextView title) {
  AppendLine(page, kDocType);
  AppendLine(page, kHtmlStart);
  AppendLine(page, u"<head>");
  page.append(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=");
  page.append(charset);
  AppendLine(page, u"\" />");
  page.append(u"<title>");
  page.append(title);
  AppendLine(page, u"</title>");
  AppendLine(page, u"</head>");
  AppendLine(page, u"");
  AppendLine(page, u"<body>");
}

}  // namespace

Text PageHead(TextView charset, TextView title) {
  Text page;
  AppendHead(page, charset, title);
  return page;
}

Text ComposePicturePage(TextView charset, TextView title, TextView pictureName, int32_t width,
                        int32_t height) {
  Text page = PageHead(charset, title);
  page.append(u"<img src=\"");
  page.append(pictureName);
  page.append(u"\" width=\"");
  page.append(Decimal(width));
  page.append(u"\" height=\"");
  page.append(Decimal(height));
  AppendLine(page, u"\" />");
  AppendLine(page, u"</body>");
  AppendLine(page, u"</html>");
  return page;
}

Text ComposeEmptyTextPage(TextView charset, TextView title) {
  Text page = BeginTextPage(charset, title);
  FinishTextPage(page, u"");
  return page;
}

Text ReplaceDoubleSpaces(TextView text) {
  Text out;
  out.reserve(text.size() + BodyExtra(text));
  size_t added = 0;
  for (size_t start = 0;;) {
    const LineEnd end = AppendReplacedLine(out, text, start, added);
    if (end.begin == text.size()) return out;
    out.append(text.substr(end.begin, end.next - end.begin));  // the line end as it stands
    start = end.next;
  }
}

Text BeginTextPage(TextView charset, TextView title) {
  Text page = PageHead(charset, title);
  page.append(u"<p>");
  return page;
}

void AppendTextLine(Text& page, TextView line) {
  page.append(line);
  page.append(kLineEndMarkup);
}

void FinishTextPage(Text& page, TextView lastLine) {
  page.append(lastLine);
  page.append(kTextEnd);
}

std::optional<Text> ComposeTextPage(TextView charset, TextView title, TextView text, const LineHook& lineHook,
                                    int32_t* lineStart, int32_t* linePos) {
  Text page = BeginTextPage(charset, title);
  // One allocation for the whole page: the text is never copied first and the
  // page never moves while it grows, which keeps a 100 MB text at copy speed.
  page.reserve(page.size() + text.size() + BodyExtra(text) + kTextEnd.size());
  // The line cursor counts positions in the text after its double spaces are
  // replaced; `added` is how many units the replacements have added so far.
  size_t added = 0;
  for (size_t start = 0;;) {
    if (lineStart) *lineStart = static_cast<int32_t>(start + added + 1);
    if (!lineHook()) return std::nullopt;
    const LineEnd end = AppendReplacedLine(page, text, start, added);
    if (end.begin == text.size()) {
      if (linePos) *linePos = 0;
      page.append(kTextEnd);
      return page;
    }
    if (linePos) *linePos = static_cast<int32_t>(end.begin + added + 1);
    page.append(kLineEndMarkup);
    start = end.next;
  }
}

}  // namespace quill
