#include "window/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>


namespace quill::window {

namespace {

// Application-modal, as the run expects: while a box is open no other control
// of the window can be used.
int ExecBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& title,
            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, owner);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec();
}

}  // namespace

Answer SystemDialogs::AskYesNo(QWidget* owner, const QString& prompt, const QString& title) {
  const int button = ExecBox(owner, QMessageBox::Warning, prompt, title, QMessageBox::Yes | QMessageBox::No);
  return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void SystemDialogs::ShowMessage(QWidget* owner, const QString& text, MessageKind kind, const QString& title) {
  const QMessageBox::Icon icon = kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
  ExecBox(owner, icon, text, title, QMessageBox::Ok);
}

QString SystemDialogs::PickFolder(QWidget* owner, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

void SystemDialogs::OpenAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

}  // namespace quill::window
