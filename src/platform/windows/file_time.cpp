#include "platform/file_time.h"

#include <windows.h>

#include "platform/windows/wide_path.h"

namespace quill {

std::optional<FileTime> ModifiedTime(TextView path) {
  // Opened (a link followed, a folder too) only to ask for its times.
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME written{};
  const bool known = ::GetFileTime(handle, nullptr, nullptr, &written) != 0;
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  // 100-nanosecond steps since 1601, counted from 1970 like POSIX times.
  constexpr int64_t kStepsPerSecond = 10'000'000;
  constexpr int64_t kFrom1601To1970 = 11'644'473'600LL * kStepsPerSecond;
  const int64_t steps = static_cast<int64_t>(uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime) -
                        kFrom1601To1970;
  int64_t seconds = steps / kStepsPerSecond;
  int64_t rest = steps % kStepsPerSecond;
  if (rest < 0) {
    rest += kStepsPerSecond;
    --seconds;
  }
  return FileTime{seconds, rest * 100};
}

}  // namespace quill
