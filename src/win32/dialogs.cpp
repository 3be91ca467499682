#include "win32/dialogs.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <iterator>

#include "platform/windows/wide_path.h"
#include "win32/com_ptr.h"
#include "window_rules/window_rules.h"

namespace quill::win32 {

// The owner is disabled while a box is open (application-modal), so no other
// control of the window can be used; on a Chinese Windows the buttons say
// 是/否 and 确定 by themselves.
Answer SystemDialogs::AskYesNo(HWND owner, const Text& prompt, const Text& title) {
  return ::MessageBoxW(owner, AsWide(prompt), AsWide(title), MB_YESNO | MB_ICONWARNING) == IDYES ? Answer::Yes
                                                                                                 : Answer::No;
}

// A message box has no third button, so this question is a task dialog
// (common controls 6, which the manifest asks for) laid out as the box: the
// title, the exclamation icon, the prompt, and 是(Y) 全部是(A) 否(N) in that
// order, under our own labels so that all three read alike on any Windows.
// As in the box, Yes is the default button, and with neither a Cancel button
// nor TDF_ALLOW_DIALOG_CANCELLATION, Escape and the close box do nothing.
// Where no task dialog can be shown, the box asks Yes or No.
Answer SystemDialogs::AskYesNoAll(HWND owner, const Text& prompt, const Text& title) {
  constexpr int kYesToAll = 100;  // any identifier that no common button has
  const Text yes(window::kYesLabel), all(window::kYesToAllLabel), no(window::kNoLabel);
  const TASKDIALOG_BUTTON buttons[] = {{IDYES, AsWide(yes)}, {kYesToAll, AsWide(all)}, {IDNO, AsWide(no)}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = AsWide(title);
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = AsWide(prompt);
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = IDYES;
  int pressed = 0;
  if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
    return AskYesNo(owner, prompt, title);
  switch (pressed) {
    case IDYES: return Answer::Yes;
    case kYesToAll: return Answer::YesToAll;
    default: return Answer::No;
  }
}

void SystemDialogs::ShowMessage(HWND owner, const Text& text, MessageKind kind, const Text& title) {
  ::MessageBoxW(owner, AsWide(text), AsWide(title), MB_OK | (kind == MessageKind::Warning ? MB_ICONWARNING : 0));
}

Text SystemDialogs::PickFolder(HWND owner, const Text& title, const Text& start) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.Out()))) {
    return {};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(AsWide(title));
  ComPtr<IShellItem> folder;
  if (!start.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(AsWide(start), nullptr, IID_IShellItem, folder.Out()))) {
    dialog->SetFolder(folder.Get());
  }
  // Cancelled, or nothing with a path chosen: empty.
  ComPtr<IShellItem> chosen;
  if (dialog->Show(owner) != S_OK || FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(chosen.Out())))) {
    return {};
  }
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return {};
  Text result(AsText(path, ::wcslen(path)));
  ::CoTaskMemFree(path);
  return result;
}

void SystemDialogs::OpenAddress(HWND owner, const Text& address) {
  ::ShellExecuteW(owner, L"open", AsWide(address), L"", L"", SW_SHOWDEFAULT);
}

}  // namespace quill::win32
