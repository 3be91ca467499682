// quillmere.exe: the tool's window on Windows.
//
//   quillmere.exe [FOLDER]    the window, with FOLDER in the folder box

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "platform/windows/wide_path.h"
#include "win32/command_line.h"
#include "win32/dialogs.h"
#include "win32/frm_quillmere.h"
#include "window_rules/window_rules.h"

namespace {

// The arguments after the program's name, split by the shell's rules; the list is empty if the
// split fails.
std::vector<quill::Text> Arguments() {
  std::vector<quill::Text> arguments;
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (split == nullptr) return arguments;
  // Starts at 1 to skip the program itself. The whole array is one block, freed with LocalFree
  // once every argument has been converted.
  for (int i = 1; i < count; ++i) arguments.emplace_back(quill::AsText(split[i], ::wcslen(split[i])));
  ::LocalFree(split);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  using quill::win32::CommandLine;
  const CommandLine line = quill::win32::ParseCommandLine(Arguments());
  // Help, version and usage errors are shown in a message box and the window never opens; only an
  // error gets the warning icon and the usage exit code.
  if (line.action != CommandLine::Action::kOpen) {
    const quill::Text caption(quill::window::kCaption);
    const bool error = line.action == CommandLine::Action::kError;
    ::MessageBoxW(nullptr, quill::AsWide(line.text), quill::AsWide(caption),
                  MB_OK | (error ? MB_ICONWARNING : MB_ICONINFORMATION));
    return error ? quill::window::kExitUsage : 0;
  }

  // The folder picker is a COM object of the shell, for a window's thread.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  quill::win32::SystemDialogs dialogs;
  quill::win32::FrmQuillmere window(dialogs, line.folder);
  if (window.Hwnd() == nullptr) return 1;  // no screen to show it on
  // Closing the window posts the quit message, which ends the message loop below.
  window.onClosed = [] { ::PostQuitMessage(0); };
  window.Show(show);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageW gives Tab and the arrow keys their moves between the controls. It is
    // skipped once the window's handle is gone.
    if (window.Hwnd() == nullptr || !::IsDialogMessageW(window.Hwnd(), &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  ::CoUninitialize();
  // GetMessageW returns zero on the quit message, whose wParam carries PostQuitMessage's code.
  return static_cast<int>(message.wParam);
}
