#pragma once
// The convertible kinds: lower-cased extensions that get a page. "txt" makes a
// text page, every other kind a picture page, whatever the file holds.

#include <array>

#include "platform/text.h"

namespace quill {

inline constexpr std::array<TextView, 7> kConvertibleKinds = {u"txt", u"gif", u"jpeg", u"png",
                                                              u"bmp", u"jpg", u"jpe"};
inline constexpr TextView kTextKind = u"txt";

// `lowerExtension` is an extension already lower-cased.
constexpr bool IsConvertibleKind(TextView lowerExtension) {
  bool found = false;
  for (TextView kind : kConvertibleKinds) found = found || kind == lowerExtension;
  return found;
}

}  // namespace quill
