// quillmere: the window of the tool.
//
//   quillmere [FOLDER]    the window, with FOLDER in the folder box
//
// With QUILLMERE_SCREENSHOT set to a file name, the window saves a picture of
// itself there once it is on screen and the program ends; with
// QUILLMERE_SCREENSHOT_QUESTION set as well, it starts a run and the picture
// shows the run's first question over the window. The screenshot script uses
// this.

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QTranslator>

#include "window/command_line.h"
#include "window/dialogs.h"
#include "window/frm_quillmere.h"
#include "window/qt_chinese.h"

namespace {

// Prints what --help, --version or a usage error asks for: the exit status,
// or none when the window is to open.
std::optional<int> Answer(const quill::window::CommandLine& line) {
  using Action = quill::window::CommandLine::Action;
  switch (line.action) {
    case Action::kOpen: return std::nullopt;
    case Action::kError:
      std::fputs(line.text.toLocal8Bit().constData(), stderr);
      return quill::window::kExitUsage;
    case Action::kHelp:
    case Action::kVersion: std::fputs(line.text.toLocal8Bit().constData(), stdout); return 0;
  }
  return std::nullopt;
}

// --help and --version need no display, so they are answered before the
// window system is reached. Qt's own options (-platform and the like) are
// known only once it is: a command line with one is read again afterwards.
std::optional<int> AnswerWithoutDisplay(int& argc, char** argv) {
  QCoreApplication early(argc, argv);
  QTranslator chinese;
  quill::window::InstallQtChinese(chinese);
  const quill::window::CommandLine line = quill::window::ParseCommandLine(QCoreApplication::arguments());
  if (line.action == quill::window::CommandLine::Action::kError) return std::nullopt;
  return Answer(line);
}

// The screenshot mode: a picture of the window alone, or, with `question`,
// of the window and the first question of a run over its folder, taken from
// the screen as they stand there. Ends the program once the picture is saved.
void TakeScreenshot(quill::window::FrmQuillmere& window, const QString& file, bool question) {
  const auto save = [file](const QPixmap& picture) {
    QCoreApplication::exit(picture.save(file, "PNG") ? 0 : 1);
  };
  if (!question) {
    QTimer::singleShot(500, &window, [&window, save] { save(window.grab()); });
    return;
  }
  auto* watch = new QTimer(&window);
  QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, save] {
    QWidget* box = QApplication::activeModalWidget();
    // A busy machine may map the box some time after it became modal: the
    // picture waits until the box is on the screen, and then a little more
    // for its first paint.
    if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
    watch->stop();
    QTimer::singleShot(300, &window, [&window, box, save] {
      const QRect area = window.frameGeometry().united(box->frameGeometry()).adjusted(-16, -16, 16, 16);
      save(window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()));
    });
  });
  QTimer::singleShot(500, &window, [&window, watch] {
    watch->start(100);
    window.CmdRun->click();
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
  if (const std::optional<int> status = AnswerWithoutDisplay(argc, argv)) return *status;

  QApplication app(argc, argv);
  QTranslator chinese;
  quill::window::InstallQtChinese(chinese);  // without it, Qt's own texts stay English
  const quill::window::CommandLine line = quill::window::ParseCommandLine(QApplication::arguments());
  if (const std::optional<int> status = Answer(line)) return *status;
  QApplication::setDesktopFileName(QStringLiteral(QUILL_APP_ID));

  quill::window::SystemDialogs dialogs;
  quill::window::FrmQuillmere window(dialogs, line.folder);
  window.show();

  const QString shot = qEnvironmentVariable("QUILLMERE_SCREENSHOT");
  if (!shot.isEmpty()) {
    TakeScreenshot(window, shot, qEnvironmentVariableIsSet("QUILLMERE_SCREENSHOT_QUESTION"));
  }
  return QApplication::exec();
}
