#pragma once
// The window's ways of asking the user and of reaching the desktop: message
// boxes, the folder picker and the browser. The window only goes through this
// interface, so tests can answer in place of a person.

#include <cstdint>
#include <memory>

#include <QString>

#include "run/run_host.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace quill::window {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal question with Yes and No and the exclamation icon.
  virtual Answer AskYesNo(QWidget* owner, const QString& prompt, const QString& title) = 0;
  // The same with a third button, Yes to all, between them.
  virtual Answer AskYesNoAll(QWidget* owner, const QString& prompt, const QString& title) = 0;
  // A modal message with OK; a warning has the exclamation icon.
  virtual void ShowMessage(QWidget* owner, const QString& text, MessageKind kind, const QString& title) = 0;
  // A modal folder picker that offers folders only and opens on `start`: the
  // chosen folder, or empty text when the user cancelled.
  virtual QString PickFolder(QWidget* owner, const QString& title, const QString& start) = 0;
  // Hands a web address to the desktop's browser; a failure is not reported.
  virtual void OpenAddress(const QString& address) = 0;
};

// The real boxes and picker, built but not yet shown, so that what the user
// will see (the buttons' texts among it) can be checked.
// `yesToAll` adds the Yes to all button; Yes stays the default button and No
// the one Escape presses.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& prompt, const QString& title,
                                             bool yesToAll = false);
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text, MessageKind kind,
                                            const QString& title);
std::unique_ptr<QFileDialog> MakeFolderPicker(QWidget* owner, const QString& title, const QString& start);

// The real ones: Qt's message boxes and folder dialog, the desktop's browser.
class SystemDialogs : public Dialogs {
 public:
  Answer AskYesNo(QWidget* owner, const QString& prompt, const QString& title) override;
  Answer AskYesNoAll(QWidget* owner, const QString& prompt, const QString& title) override;
  void ShowMessage(QWidget* owner, const QString& text, MessageKind kind, const QString& title) override;
  QString PickFolder(QWidget* owner, const QString& title, const QString& start) override;
  void OpenAddress(const QString& address) override;
};

}  // namespace quill::window
