#include "platform/windows/leftovers.h"

#include <windows.h>

#include <optional>

#include "platform/temporary_name.h"

namespace quill {
namespace {

// True when a process with that number may still run (or cannot be asked).
bool MayRun(uint64_t pid) {
  if (pid > MAXDWORD) return false;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

ULONGLONG Ticks(const FILETIME& time) { return ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime; }

// When this process started: leftovers are older than that.
ULONGLONG Started() {
  static const ULONGLONG started = [] {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return Ticks(created);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
  }();
  return started;
}

}  // namespace

void RemoveIfLeftover(const std::wstring& path, std::string_view name) {
  const std::optional<uint64_t> writer = WriterOf(name);
  if (!writer || *writer == ThisProcess() || MayRun(*writer)) return;
  Started();
  // Shared with no one: the open fails while any process has the file open.
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool leftover =
      ::GetFileInformationByHandle(file, &info) && ::GetFileType(file) == FILE_TYPE_DISK &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.nNumberOfLinks == 1 && Ticks(info.ftLastWriteTime) < Started();
  if (leftover) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
  }
  ::CloseHandle(file);
}

}  // namespace quill
