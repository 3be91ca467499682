#include "win32/dialogs.h"

#include <shellapi.h>
#include <shobjidl.h>

#include "platform/windows/wide_path.h"
#include "win32/com_ptr.h"

namespace quill::win32 {

// The owner is disabled while a box is open (application-modal), so no other
// control of the window can be used; on a Chinese Windows the buttons say
// 是/否 and 确定 by themselves.
Answer SystemDialogs::AskYesNo(HWND owner, const Text& prompt, const Text& title) {
  return ::MessageBoxW(owner, AsWide(prompt), AsWide(title), MB_YESNO | MB_ICONWARNING) == IDYES ? Answer::Yes
                                                                                                 : Answer::No;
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
