#include "page/page.h"

namespace quill {
namespace {

constexpr TextView kDocType =
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
constexpr TextView kHtmlStart = u"<html xmlns=\"http://www.w3.org/1999/xhtml\">";
constexpr TextView kNbspPair = u"&nbsp;&nbsp;";
constexpr TextView kBreak = u"<br />";
constexpr TextView kTextEnd = u"</p>\r\n</body>\r\n</html>";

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
  out.reserve(text.size());
  size_t i = 0;
  for (size_t pair = text.find(u"  "); pair != TextView::npos; pair = text.find(u"  ", i)) {
    out.append(text.substr(i, pair - i));
    out.append(kNbspPair);
    i = pair + 2;
  }
  out.append(text.substr(i));
  return out;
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
  const Text body = ReplaceDoubleSpaces(text);
  const TextView rest(body);
  Text page = BeginTextPage(charset, title);
  // Every CR LF of the body grows by "<br />": reserve a little beyond the body.
  page.reserve(page.size() + body.size() + body.size() / 8 + kTextEnd.size() + 16);
  size_t start = 0;
  for (;;) {
    if (lineStart) *lineStart = static_cast<int32_t>(start + 1);
    if (!lineHook()) return std::nullopt;
    const size_t pos = start <= rest.size() ? rest.find(kCrLf, start) : TextView::npos;
    if (linePos) *linePos = pos == TextView::npos ? 0 : static_cast<int32_t>(pos + 1);
    if (pos == TextView::npos) {
      FinishTextPage(page, start <= rest.size() ? rest.substr(start) : TextView());
      return page;
    }
    AppendTextLine(page, rest.substr(start, pos - start));
    start = pos + 2;
  }
}

}  // namespace quill
