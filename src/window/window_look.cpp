#include "window/window_look.h"

#include <QFontDatabase>
#include <QtGlobal>

// The pictures are compiled into this static library; a program that links it
// sees them only once they are registered.
static void RegisterPictures() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(window);
    return true;
  }();
  (void)registered;
}

namespace quill::window {

QFont SongFont(bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("AR PL UMing"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Source Han Serif SC")});
  font.setStyleHint(QFont::Serif);
  font.setPointSize(9);
  font.setBold(bold);
  return font;
}

QPixmap WindowIconPixmap() {
  RegisterPictures();
  return QPixmap(QStringLiteral(":/quillmere/icon.xpm"), "XPM");
}

QIcon WindowIcon() { return QIcon(WindowIconPixmap()); }

QCursor LinkCursor() {
  RegisterPictures();
  return QCursor(QPixmap(QStringLiteral(":/quillmere/link_cursor.xpm"), "XPM"), 1, 1);
}

QPixmap LogoPixmap() {
  RegisterPictures();
  return QPixmap(QStringLiteral(":/quillmere/logo.bmp"), "BMP");
}

}  // namespace quill::window
