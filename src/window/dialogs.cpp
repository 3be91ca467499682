/*
 * Puts the window's questions, messages and folder picker into Qt dialogs. Builders make the boxes
 * and the picker without showing them. SystemDialogs shows each one with exec(), which blocks in
 * its own event loop until the user answers, then maps Qt's button codes onto the run's Answer
 * values. Each dialog is held by a unique_ptr, so it is destroyed as soon as its result has been
 * read.
 */
#include "window/dialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <memory>

#include "window/qt_text.h"
#include "window_rules/window_rules.h"

namespace quill::window {

namespace {

// Application-modal, as the run expects: while a box is open no other control
// of the window can be used.
std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                     const QString& title, QMessageBox::StandardButtons buttons) {
  // The owner becomes the box's Qt parent.
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, owner);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& prompt, const QString& title,
                                             bool yesToAll) {
  if (!yesToAll)
    return MakeBox(owner, QMessageBox::Warning, prompt, title, QMessageBox::Yes | QMessageBox::No);
  auto box = MakeBox(owner, QMessageBox::Warning, prompt, title,
                     QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No);
  // Qt's standard text for this button is replaced by the program's own label.
  box->button(QMessageBox::YesToAll)->setText(ToQString(kYesToAllLabel));
  // As with two buttons, said here so that the third cannot change them.
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text, MessageKind kind,
                                            const QString& title) {
  // Only a warning gets an icon; any other kind shows none.
  const QMessageBox::Icon icon = kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
  return MakeBox(owner, icon, text, title, QMessageBox::Ok);
}

std::unique_ptr<QFileDialog> MakeFolderPicker(QWidget* owner, const QString& title, const QString& start) {
  auto picker = std::make_unique<QFileDialog>(owner, title, start);
  picker->setFileMode(QFileDialog::Directory);
  picker->setOption(QFileDialog::ShowDirsOnly);
  return picker;
}

Answer SystemDialogs::AskYesNo(QWidget* owner, const QString& prompt, const QString& title) {
  // Any result but Yes counts as No, including Escape or closing the box.
  return MakeQuestionBox(owner, prompt, title)->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer SystemDialogs::AskYesNoAll(QWidget* owner, const QString& prompt, const QString& title) {
  switch (MakeQuestionBox(owner, prompt, title, true)->exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    // Escape and closing the box land here as well.
    default: return Answer::No;
  }
}

void SystemDialogs::ShowMessage(QWidget* owner, const QString& text, MessageKind kind, const QString& title) {
  MakeMessageBox(owner, text, kind, title)->exec();
}

QString SystemDialogs::PickFolder(QWidget* owner, const QString& title, const QString& start) {
  const std::unique_ptr<QFileDialog> picker = MakeFolderPicker(owner, title, start);
  // Cancelling or closing the picker gives empty text, the interface's sign that nothing was
  // chosen.
  if (picker->exec() != QDialog::Accepted) return {};
  // value(0) gives empty text, rather than failing, if the list is empty.
  return picker->selectedFiles().value(0);
}

void SystemDialogs::OpenAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

}  // namespace quill::window
