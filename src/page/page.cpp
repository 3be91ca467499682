#include "page/page.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quill {
namespace {

constexpr TextView kDocType =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
constexpr TextView kHtmlStart = u"<html xmlns=\"http://www.w3.org/1999/xhtml\">";
constexpr TextView kNbspPair = u"&nbsp;&nbsp;";
constexpr TextView kBreak = u"<br />";
constexpr TextView kTextEnd = u"</p>\r\n</body>\r\n</html>";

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

// The last place before `end` where a space or an LF stands, or `npos`.
size_t PrevSpaceOrLf(const char16_t* t, size_t end) {
  size_t i = end;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi16(u' '), lf = _mm_set1_epi16(u'\n');
  for (; i >= 8; i -= 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i - 8));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, space), _mm_cmpeq_epi16(a, lf)));
    if (mask != 0) return i - 8 + static_cast<size_t>((31 - __builtin_clz(static_cast<unsigned>(mask))) >> 1);
  }
#endif
  while (i > 0) {
    --i;
    if (t[i] == u' ' || t[i] == u'\n') return i;
  }
  return TextView::npos;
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

// At least the units that line breaks and space pairs add to a text (space
// pairs are counted overlapping, so a long run of spaces is over-counted;
// stepping one unit past each find keeps the count linear). A lone LF is
// counted as if it grew into CR LF too.
size_t ExtraUnits(TextView text) {
  const char16_t* t = text.data();
  const size_t n = text.size();
  size_t breaks = 0, pairs = 0;
  for (size_t i = NextPairOrLf(t, 0, n); i < n; i = NextPairOrLf(t, i + 1, n)) {
    if (t[i] == u' ') {
      ++pairs;
    } else {
      ++breaks;
    }
  }
  return breaks * (kBreak.size() + 1) + pairs * (kNbspPair.size() - 2);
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

// Walks the lines of `text` as the page composition does, calling the line
// hook before each and following the line cursor, without writing anything.
// Gives how many units the page's body adds to the text (space pairs and line
// breaks), or nothing when the hook answered stop.
std::optional<size_t> WalkLines(TextView text, const LineHook& lineHook, int32_t* lineStart, int32_t* linePos) {
  const char16_t* t = text.data();
  const size_t n = text.size();
  size_t added = 0, breaks = 0;
  for (size_t start = 0;;) {
    if (lineStart) *lineStart = static_cast<int32_t>(start + added + 1);
    if (!lineHook()) return std::nullopt;
    size_t i = NextPairOrLf(t, start, n);
    while (i < n && t[i] == u' ') {
      added += kNbspPair.size() - 2;
      i = NextPairOrLf(t, i + 2, n);
    }
    const LineEnd end = EndAtLf(t, start, i, n);
    if (end.begin == n) {
      if (linePos) *linePos = 0;
      return added + breaks;
    }
    if (linePos) *linePos = static_cast<int32_t>(end.begin + added + 1);
    breaks += kCrLf.size() + kBreak.size() - (end.next - end.begin);
    start = end.next;
  }
}

// Puts `piece` just before `w` in `page` and moves `w` to its start.
void PutBefore(char16_t* page, size_t& w, TextView piece) {
  w -= piece.size();
  std::memcpy(page + w, piece.data(), piece.size() * sizeof(char16_t));
}

// Moves `count` units from `from` up to `to`, which lies at least eight units
// higher: the text moves towards the end of its storage by the page's head and
// more. Lines are short, so this stays clear of a library call per piece.
void MoveUp(char16_t* page, size_t to, size_t from, size_t count) {
#ifdef __SSE2__
  if (count >= 8) {
    // Eight at a time from the back; each store lands where the source has
    // already been read. The first eight go last, overlapping what is done.
    size_t k = count;
    while (k >= 8) {
      k -= 8;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(page + to + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(page + from + k)));
    }
    if (k > 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(page + to),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(page + from)));
    }
    return;
  }
  while (count > 0) {
    --count;
    page[to + count] = page[from + count];
  }
#else
  std::memmove(page + to, page + from, count * sizeof(char16_t));
#endif
}

// Turns the text standing at the start of `page` (its first `n` units) into
// the page's body ending at `w`, from the back: each unit moves only towards
// the end, never over a unit still to be read. Gives where the body begins.
size_t ExpandBodyBackwards(char16_t* page, size_t n, size_t w) {
  size_t r = n;
  while (r > 0) {
    const size_t j = PrevSpaceOrLf(page, r);
    const size_t plain = j == TextView::npos ? 0 : j + 1;
    w -= r - plain;
    MoveUp(page, w, plain, r - plain);
    if (j == TextView::npos) break;
    if (page[j] == u'\n') {
      // CR LF or a lone LF: either way the page has CR LF and a break.
      r = (j > 0 && page[j - 1] == u'\r') ? j - 1 : j;
      PutBefore(page, w, kBreak);
      PutBefore(page, w, kCrLf);
      continue;
    }
    // A run of spaces pairs from its first space on; an odd one stays last.
    size_t s = j;
    while (s > 0 && page[s - 1] == u' ') --s;
    size_t k = j + 1 - s;
    if (k % 2 == 1) {
      page[--w] = u' ';
      --k;
    }
    for (; k > 0; k -= 2) PutBefore(page, w, kNbspPair);
    r = s;
  }
  return w;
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
  out.reserve(text.size() + ExtraUnits(text));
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
  page.append(kCrLf);
  page.append(kBreak);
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
  page.reserve(page.size() + text.size() + ExtraUnits(text) + kTextEnd.size());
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
    page.append(kCrLf);
    page.append(kBreak);
    start = end.next;
  }
}

std::optional<Text> ComposeTextPageInPlace(TextView charset, TextView title, Text& text, const LineHook& lineHook,
                                           int32_t* lineStart, int32_t* linePos) {
  const std::optional<size_t> added = WalkLines(text, lineHook, lineStart, linePos);
  if (!added) return std::nullopt;
  const Text head = BeginTextPage(charset, title);
  const size_t n = text.size();
  const size_t size = head.size() + n + *added + kTextEnd.size();
  Text page = std::move(text);
  text = Text();
  page.resize(size);
  size_t w = size;
  PutBefore(page.data(), w, kTextEnd);
  w = ExpandBodyBackwards(page.data(), n, w);
  PutBefore(page.data(), w, head);
  return page;
}

}  // namespace quill
