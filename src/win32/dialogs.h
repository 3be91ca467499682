#pragma once
// The window's ways of asking the user and of reaching the desktop: message
// boxes, the folder picker and the browser. The window only goes through this
// interface, so tests can answer in place of a person.

#include <windows.h>

#include "platform/text.h"
#include "run/run_host.h"

namespace quill::win32 {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal question with Yes and No and the exclamation icon.
  virtual Answer AskYesNo(HWND owner, const Text& prompt, const Text& title) = 0;
  // The same with a third button, Yes to all, between them.
  virtual Answer AskYesNoAll(HWND owner, const Text& prompt, const Text& title) = 0;
  // A modal message with OK; a warning has the exclamation icon.
  virtual void ShowMessage(HWND owner, const Text& text, MessageKind kind, const Text& title) = 0;
  // A modal folder picker that offers folders of the file system only and
  // opens on `start`: the chosen folder, or empty text when the user cancelled.
  virtual Text PickFolder(HWND owner, const Text& title, const Text& start) = 0;
  // Hands a web address to the system's browser; a failure is not reported.
  virtual void OpenAddress(HWND owner, const Text& address) = 0;
};

// The real ones: MessageBoxW (a task dialog for the three-button question),
// the system's folder dialog and ShellExecuteW.
// The folder dialog is a COM object: the thread must have entered a
// single-threaded apartment.
class SystemDialogs : public Dialogs {
 public:
  Answer AskYesNo(HWND owner, const Text& prompt, const Text& title) override;
  Answer AskYesNoAll(HWND owner, const Text& prompt, const Text& title) override;
  void ShowMessage(HWND owner, const Text& text, MessageKind kind, const Text& title) override;
  Text PickFolder(HWND owner, const Text& title, const Text& start) override;
  void OpenAddress(HWND owner, const Text& address) override;
};

}  // namespace quill::win32
