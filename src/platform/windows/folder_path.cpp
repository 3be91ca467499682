/*
 * Answers whether a path names a folder, and turns a path into the whole path the system makes of
 * it, growing the buffer until GetFullPathNameW fits.
 */
#include "platform/folder_path.h"

#include <string>

#include "platform/windows/wide_path.h"

namespace quill {

bool IsFolder(TextView path) {
  // A folder link or junction carries the folder bit itself.
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Text WholePath(TextView path) {
  if (path.empty()) return Text();
  const Text given = SystemPath(path);
  std::wstring whole(given.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(AsWide(given), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    if (n == 0) return given;
    // A count below the buffer's size is the length written; otherwise it is the size needed,
    // terminator included, and the loop tries again with that size.
    if (n < whole.size()) {
      whole.resize(n);
      return Text(AsText(whole.data(), whole.size()));
    }
    whole.resize(n);
  }
}

}  // namespace quill
