// Pictures of the native window for the read-me, as the window and the
// system's own boxes stand on the screen. scripts/screenshot-windows.sh runs
// this under Wine, on a virtual display with a Chinese font, and takes each
// picture from the display itself:
//
//   win32_screenshots.exe SHOTS-FOLDER FOLDER
//
// shows the window over FOLDER, then starts a run over it, which asks before
// it replaces a page (answered No), then opens the folder picker (cancelled).
// At each of the three it writes SHOTS-FOLDER\<name>.ready (window, question,
// picker) holding the area to take, "left top width height" in screen
// pixels, and goes on once the script has written <name>.done. FOLDER must
// hold a text whose page exists.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows/wide_path.h"
#include "win32/dialogs.h"
#include "win32/frm_quillmere.h"

namespace {

std::wstring g_shots;
HWND g_window = nullptr;

// Tells the script where to take the picture called `name`: true once it has.
bool Ready(const std::wstring& name, const RECT& area) {
  const std::filesystem::path ready(g_shots + L"\\" + name + L".ready");
  if (!std::filesystem::exists(ready)) {
    std::ofstream(ready) << area.left << ' ' << area.top << ' ' << area.right - area.left << ' '
                         << area.bottom - area.top << '\n';
  }
  return std::filesystem::exists(g_shots + L"\\" + name + L".done");
}

RECT Around(HWND a, HWND b) {
  RECT ra{}, rb{}, both{};
  ::GetWindowRect(a, &ra);
  ::GetWindowRect(b, &rb);
  ::UnionRect(&both, &ra, &rb);
  ::InflateRect(&both, 12, 12);
  both.left = std::max(both.left, 0L);
  both.top = std::max(both.top, 0L);
  return both;
}

// The box the window's thread has open over the window: a dialog it owns.
HWND OpenBox() {
  const HWND box = ::GetLastActivePopup(g_window);
  return box != g_window && ::IsWindowVisible(box) ? box : nullptr;
}

// Runs inside the box's own message loop: once the box has been drawn and
// its picture taken, closes it with `answer`.
void ShootBox(const wchar_t* name, WPARAM answer) {
  static int ticks = 0;
  const HWND box = OpenBox();
  if (box == nullptr || ++ticks < 10 || !Ready(name, Around(g_window, box))) return;
  ticks = 0;
  ::PostMessageW(box, WM_COMMAND, answer, 0);
}

VOID CALLBACK OnQuestionTick(HWND, UINT, UINT_PTR, DWORD) { ShootBox(L"question", IDNO); }
VOID CALLBACK OnPickerTick(HWND, UINT, UINT_PTR, DWORD) { ShootBox(L"picker", IDCANCEL); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: win32_screenshots SHOTS-FOLDER FOLDER\n", stderr);
    return 64;
  }
  g_shots = argv[1];
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  quill::win32::SystemDialogs dialogs;
  quill::win32::FrmQuillmere window(dialogs, quill::Text(quill::AsText(argv[2], ::wcslen(argv[2]))));
  if (window.Hwnd() == nullptr) return 1;
  g_window = window.Hwnd();
  window.Show();
  RECT area{};
  ::GetWindowRect(g_window, &area);
  ::InflateRect(&area, 12, 12);
  for (int ticks = 0; ticks < 50 || !Ready(L"window", area); ++ticks) {
    quill::win32::RunQueuedMessages(g_window);
    ::Sleep(20);
  }

  // The run's question, then the picker: each box is shot from a timer that
  // its own message loop runs.
  UINT_PTR timer = ::SetTimer(nullptr, 0, 100, OnQuestionTick);
  ::SendMessageW(window.CmdRun, BM_CLICK, 0, 0);
  ::KillTimer(nullptr, timer);
  timer = ::SetTimer(nullptr, 0, 100, OnPickerTick);
  ::SendMessageW(window.CmdBrowse, BM_CLICK, 0, 0);
  ::KillTimer(nullptr, timer);
  ::CoUninitialize();
  return 0;
}
