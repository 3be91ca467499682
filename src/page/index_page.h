#pragma once
// The exact text of an index page: a folder's sub-folders and pages, each a
// link, a picture as a small preview. Unlike the other pages, an index page
// escapes every name and percent-encodes every link, so it stays well-formed
// and every link works whatever the names hold.

#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace quill {

struct IndexEntry {
  enum class Kind { Folder, TextFile, Picture };
  Kind kind = Kind::TextFile;
  Text name;     // what the entry shows: a folder's name, a page's title
  Text link;     // the linked page, relative to the index, "/" between folders
  Text picture;  // a picture: its file name beside the index
  int32_t width = 0, height = 0;  // a picture as its page shows it; 0 when unknown
};

// The longest side a preview may have, in pixels.
inline constexpr int32_t kPreviewBox = 160;

struct PreviewSize {
  int32_t width = 0, height = 0;  // both 0 when the picture's size is unknown
  bool operator==(const PreviewSize&) const = default;
};

// The size that fits `width` x `height` into kPreviewBox x kPreviewBox with
// its proportions kept (never enlarged, never below 1 pixel).
PreviewSize FitPreview(int32_t width, int32_t height);

// A preview's width and height attributes, with a leading space: the size
// FitPreview gives, or box-wide alone when the picture's size is unknown, so
// that its proportions are kept.
Text PreviewDimensions(int32_t width, int32_t height);

// "&", "<", ">" and the double quote as character references.
Text EscapeMarkup(TextView text);

// Every byte of the path as the system spells it, except letters, digits,
// "-", ".", "_", "~" and the folder separator, as "%XX".
Text PercentEncode(TextView relativePath);

// The whole index page: the head of every page with `title` escaped, the
// title as a heading, then one list item per entry in the order given.
Text ComposeIndexPage(TextView charset, TextView title, const std::vector<IndexEntry>& entries);

}  // namespace quill
