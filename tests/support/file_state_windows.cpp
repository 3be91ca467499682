#include <windows.h>

#include <stdexcept>

#include "support/file_state.h"
#include "support/temp_dir.h"

namespace quill::test {

void Touch(const std::filesystem::path& file) {
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE || !::CloseHandle(handle))
    throw std::runtime_error("cannot create " + PathBytes(file));
}

void SetModified(const std::filesystem::path& path, int64_t seconds, long nanoseconds) {
  // File times count 100 ns steps from the start of 1601.
  constexpr int64_t kStepsFrom1601To1970 = 116444736000000000;
  const auto steps = static_cast<uint64_t>(kStepsFrom1601To1970 + seconds * 10'000'000 + nanoseconds / 100);
  const FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  // A folder opens only with backup semantics.
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + PathBytes(path));
  const bool set = ::SetFileTime(file, nullptr, &time, &time) != 0;
  ::CloseHandle(file);
  if (!set) throw std::runtime_error("SetFileTime " + PathBytes(path));
}

// The handles that are valid among the lowest values a handle can have
// (multiples of 4). A handle left open keeps the lowest free value, far
// below the bound. GetProcessHandleCount would say at once, but Wine
// answers it with 0 whatever is open.
//
// Wine opens handles of its own at the first exception a process throws; one
// thrown before the first count keeps them out of the difference.
FileIdentity IdentityOf(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + PathBytes(path));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!known) throw std::runtime_error("GetFileInformationByHandle " + PathBytes(path));
  return {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

size_t OpenFileCount() {
  static const bool warmed = [] {
    try {
      throw std::runtime_error("the first exception");
    } catch (const std::runtime_error&) {
      return true;
    }
  }();
  (void)warmed;
  constexpr uintptr_t kBound = 0x4000;
  size_t count = 0;
  for (uintptr_t value = 4; value < kBound; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace quill::test
