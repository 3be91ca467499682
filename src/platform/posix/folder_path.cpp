/*
 * Asks the system about paths given as text, through their native byte form: whether one names a
 * folder, following links, and its absolute, lexically normalized form.
 */
#include "platform/folder_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quill {

bool IsFolder(TextView path) {
  struct stat info {};
  return ::stat(PathToNative(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Text WholePath(TextView path) {
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(PathToNative(path), failed);
  // When no absolute form can be made, the path comes back unchanged and nothing is raised.
  if (failed) return Text(path);
  return NativeToPath(whole.lexically_normal().native());
}

}  // namespace quill
