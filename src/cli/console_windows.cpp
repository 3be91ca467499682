/*
 * Serves the console on Windows. A console handle gets text as UTF-16 through WriteConsoleW and
 * ReadConsoleW, while a file or pipe gets the raw UTF-8 bytes through WriteFile and ReadFile.
 * Ctrl-C and Ctrl-Break reach OnControl on a thread the system starts, which counts them in an
 * atomic that ReadLine and Interrupted read.
 */
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "cli/console.h"
#include "platform/text.h"

namespace quill::cli {
namespace {

// Set on the thread the system starts for a Ctrl-C, read on the run's.
std::atomic<int> g_interrupts{0};

HANDLE HandleOf(Stream stream) {
  return ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode succeeds only on a console handle, which tells a console from a redirected file
// or pipe.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // fetch_add gives the count before this event, so the first press only asks the run to stop and
  // returns TRUE, which keeps the default handler from ending the process.
  if (g_interrupts.fetch_add(1) > 0) {
    Write(Stream::Err, "\n");
    ::ExitProcess(130);
  }
  return TRUE;
}

}  // namespace

void Write(Stream stream, std::string_view utf8) {
  const HANDLE handle = HandleOf(stream);
  if (IsConsole(handle)) {
    // A console shows characters whatever its code page is.
    const Text text = NativeToPath(utf8);
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
      DWORD put = 0;
      // At most 8192 units go out per call, and a call that puts nothing ends the loop instead of
      // spinning on it.
      if (!::WriteConsoleW(handle, units, static_cast<DWORD>(std::min<size_t>(left, 8192)), &put, nullptr) ||
          put == 0) {
        return;
      }
      units += put;
      left -= put;
    }
    return;
  }
  while (!utf8.empty()) {
    DWORD put = 0;
    if (!::WriteFile(handle, utf8.data(), static_cast<DWORD>(std::min<size_t>(utf8.size(), 1u << 30)), &put,
                     nullptr)) {
      return;
    }
    utf8.remove_prefix(put);
  }
}

bool StatusLineRewritable() {
  // Drawn over with the terminal controls the console understands once it
  // is asked to (Windows 10 and later).
  const HANDLE handle = HandleOf(Stream::Err);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
  // The mode is either already on or turned on here; a console that refuses it gets plain lines
  // from the host instead.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool InputIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }

std::optional<std::string> ReadLine() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) {
    Text line;
    for (;;) {
      wchar_t unit = 0;
      DWORD got = 0;
      // A Ctrl-C ends the read with nothing read.
      if (!::ReadConsoleW(input, &unit, 1, &got, nullptr) || got == 0 || g_interrupts.load() > 0) {
        return std::nullopt;
      }
      if (unit == L'\n') break;
      if (unit != L'\r') line.push_back(static_cast<char16_t>(unit));
    }
    return PathToNative(line);
  }
  std::string line;
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!::ReadFile(input, &c, 1, &got, nullptr) || got == 0) return std::nullopt;
    if (c == '\n') break;
    line.push_back(c);
  }
  // Redirected input with CRLF line ends loses the CR here, while a CR inside the line stays.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void InstallInterruptHandler() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

bool Interrupted() { return g_interrupts.load() > 0; }

}  // namespace quill::cli
