// quillmere: the window of the tool.
//
// With QUILLMERE_SCREENSHOT set to a file name, the window saves a picture of
// itself there once it is on screen and the program ends; the screenshot
// script uses this.

#include <QApplication>
#include <QTimer>

#include "window/dialogs.h"
#include "window/frm_quillmere.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmere"));
  QApplication::setDesktopFileName(QStringLiteral("quillmere"));

  quill::window::SystemDialogs dialogs;
  quill::window::FrmQuillmere window(dialogs);
  window.show();

  const QString shot = qEnvironmentVariable("QUILLMERE_SCREENSHOT");
  if (!shot.isEmpty()) {
    QTimer::singleShot(500, &window, [&window, shot] {
      const bool saved = window.grab().save(shot, "PNG");
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return QApplication::exec();
}
