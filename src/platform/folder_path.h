#pragma once
// What a window needs of a folder the user names, on its command line or by
// dropping it on the window: whether it is a folder, and its whole path, so
// that the folder box shows where it is.

#include "platform/text.h"

namespace quill {

// True when `path` names a folder, or a link that leads to one.
bool IsFolder(TextView path);

// `path` made whole: a relative path is put under the current folder, and
// ".", ".." and doubled separators are resolved in the text alone, as the
// system resolves them, without following links. A path the system cannot
// make whole comes back as it was given.
Text WholePath(TextView path);

}  // namespace quill
