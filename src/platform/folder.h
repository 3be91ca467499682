#pragma once
// What the listing asks of the system: a folder's entries, the kind of what a
// path names, and where a link leads. The listing's own rules (patterns,
// order, links that lead out of the chosen folder) are shared and live above.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill {

// Attribute words. The bits besides the folder bit mark what is never
// listed: the listing shows exactly the entries whose word has none of them.
inline constexpr int32_t kAttrDirectory = 16;  // a folder
inline constexpr int32_t kAttrHidden = 2;      // hidden: marked so, or a name beginning with "."
inline constexpr int32_t kAttrSystem = 4;      // a system entry, or neither a file nor a folder (a pipe, a device)
inline constexpr int32_t kAttrLink = 1024;     // a link to anything but a regular file, dangling ones included
inline constexpr int32_t kAttrNotListed = kAttrHidden | kAttrSystem | kAttrLink;
inline constexpr int32_t kAttrFailed = -1;     // the query failed

// One entry a folder lists: a regular file, a link to one, or a folder. A
// link to a folder is never given, which is what keeps a link cycle from
// running a walk around in circles.
struct FolderEntry {
  enum class Kind { File, LinkToFile, Folder };
  std::string_view name;  // the bare name as bytes (see NativeToPath)
  Kind kind;
};

// Calls `each` for every entry of `folder` (empty for the current folder,
// otherwise ending in the separator) that can be listed: not "." or "..",
// not hidden, not a system entry. With `removeLeftovers`, what killed runs
// left behind while they replaced a page is removed on the way. A folder
// that cannot be read raises its RunError, numbered for `folderPath`; so does
// a read that fails part way, which must not pass as a whole listing.
void ReadFolder(TextView folder, TextView folderPath, bool removeLeftovers,
                const std::function<void(const FolderEntry&)>& each);

// The attribute word of what `path` names: kAttrDirectory for a folder, 0 for
// a regular file or a link to one, kAttrFailed when the query fails.
int32_t QueryAttributes(TextView path);

// `path` with every link on the way resolved, as bytes, or none when that
// fails.
std::optional<std::string> ResolvedPath(TextView path);

// Both resolved: true when `path` is `root` or lies below it.
bool PathWithin(std::string_view root, std::string_view path);

}  // namespace quill
