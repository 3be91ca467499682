/*
 * Builds an index page's text line by line, each ending in CRLF: the shared page head, the title
 * as a heading, one list item per entry in the given order, then the closing tags. Every shown
 * name passes through EscapeMarkup and every link through PercentEncode. A picture's preview size
 * goes from FitPreview through PreviewDimensions.
 */
#include "page/index_page.h"

#include <algorithm>
#include <string>

#include "page/page.h"

namespace quill {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The other side of a box-wide side, rounded, at least 1.
int32_t Scaled(int64_t side, int64_t longest) {
  // Rounds half up by adding half the divisor: a 2000 x 999 picture gives (999*160+1000)/2000 =
  // 80. The floor of 1 keeps 1000 x 1 from becoming 0.
  return static_cast<int32_t>(std::max<int64_t>(1, (side * kPreviewBox + longest / 2) / longest));
}

void AppendLine(Text& page, TextView line) {
  page += line;
  page += kCrLf;
}

}  // namespace

PreviewSize FitPreview(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  // Pictures that already fit are never enlarged.
  if (width <= kPreviewBox && height <= kPreviewBox) return {width, height};
  // A square counts as wide: 4000 x 4000 gives 160 x 160.
  if (width >= height) return {kPreviewBox, Scaled(height, width)};
  return {Scaled(width, height), kPreviewBox};
}

Text PreviewDimensions(int32_t width, int32_t height) {
  // A picture whose size is unknown is shown box-wide, its height left to
  // the browser.
  const PreviewSize size = FitPreview(width, height);
  // FitPreview gives width 0 only when either side is 0 or negative.
  if (size.width == 0) return u" width=\"" + Decimal(kPreviewBox) + u"\"";
  return u" width=\"" + Decimal(size.width) + u"\" height=\"" + Decimal(size.height) + u"\"";
}

Text EscapeMarkup(TextView text) {
  Text out;
  out.reserve(text.size());
  for (const char16_t u : text) {
    switch (u) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out.push_back(u);
    }
  }
  return out;
}

Text PercentEncode(TextView relativePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text out;
  // Encodes the system's bytes rather than UTF-16 units, so one character of several bytes becomes
  // several %XX, and a space becomes %20.
  for (const char byte : PathToNative(relativePath)) {
    const auto c = static_cast<unsigned char>(byte);
    if (Unreserved(c) || c == '/') {
      out.push_back(c);
    } else {
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 0xF]));
    }
  }
  return out;
}

Text ComposeIndexPage(TextView charset, TextView title, const std::vector<IndexEntry>& entries) {
  Text page = PageHead(charset, EscapeMarkup(title));
  AppendLine(page, u"<h1>" + EscapeMarkup(title) + u"</h1>");
  AppendLine(page, u"<ul>");
  for (const IndexEntry& entry : entries) {
    const Text href = u"<a href=\"" + PercentEncode(entry.link) + u"\">";
    const Text name = EscapeMarkup(entry.name);
    switch (entry.kind) {
      case IndexEntry::Kind::Folder:
        // The "/" after a folder's name is shown text only; the link is the entry's own.
        AppendLine(page, u"<li>" + href + name + u"/</a></li>");
        break;
      case IndexEntry::Kind::TextFile:
        AppendLine(page, u"<li>" + href + name + u"</a></li>");
        break;
      case IndexEntry::Kind::Picture: {
        const Text dimensions = PreviewDimensions(entry.width, entry.height);
        // The escaped name serves as both the alt text and the caption under the preview.
        AppendLine(page, u"<li>" + href + u"<img src=\"" + PercentEncode(entry.picture) + u"\"" + dimensions +
                             u" alt=\"" + name + u"\" /><br />" + name + u"</a></li>");
        break;
      }
    }
  }
  AppendLine(page, u"</ul>");
  AppendLine(page, u"</body>");
  AppendLine(page, u"</html>");
  return page;
}

}  // namespace quill
