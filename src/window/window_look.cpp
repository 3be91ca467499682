#include "window/window_look.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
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

namespace {

// A feather from the lower left up to the right, with its shaft ending in a nib.
void DrawQuill(QPainter& p) {
  const QPointF nib(16, 68);
  const QPointF top(60, 7);

  QPainterPath vane;
  vane.moveTo(24, 55);
  vane.cubicTo(22, 36, 38, 14, 60, 7);
  vane.cubicTo(56, 24, 46, 44, 24, 55);
  QLinearGradient shade(24, 55, 60, 7);
  shade.setColorAt(0, QColor(0x2C, 0x44, 0x90));
  shade.setColorAt(1, QColor(0xA8, 0xBC, 0xEB));
  p.setPen(QPen(QColor(0x1B, 0x2A, 0x66), 1));
  p.setBrush(shade);
  p.drawPath(vane);

  // Barbs: short strokes across the vane.
  p.setPen(QPen(QColor(255, 255, 255, 110), 1));
  for (int i = 1; i < 6; ++i) {
    const double t = i / 6.0;
    const QPointF on(nib.x() + (top.x() - nib.x()) * (0.25 + 0.7 * t), nib.y() + (top.y() - nib.y()) * (0.25 + 0.7 * t));
    p.drawLine(on, on + QPointF(7 - t * 3, 3 - t));
  }

  p.setPen(QPen(QColor(0x1B, 0x2A, 0x66), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(nib, top);

  QPainterPath tip;
  tip.moveTo(nib);
  tip.lineTo(nib + QPointF(6.5, -6.5));
  tip.lineTo(nib + QPointF(2.5, -8.5));
  tip.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC8, 0x9A, 0x3A));
  p.drawPath(tip);
}

}  // namespace

QPixmap LogoPixmap() {
  QPixmap logo(246, 76);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient paper(0, 0, 0, 76);
  paper.setColorAt(0, QColor(0xFD, 0xFB, 0xF2));
  paper.setColorAt(1, QColor(0xEC, 0xE4, 0xCC));
  p.fillRect(logo.rect(), paper);

  DrawQuill(p);

  QFont word;
  word.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Nimbus Roman"), QStringLiteral("Noto Serif"),
                    QStringLiteral("Liberation Serif")});
  word.setStyleHint(QFont::Serif);
  word.setPixelSize(30);
  word.setItalic(true);
  word.setBold(true);
  p.setFont(word);
  p.setPen(QColor(0x1B, 0x2A, 0x66));
  p.drawText(QRectF(70, 6, 172, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmere"));

  p.setPen(QPen(QColor(0xC8, 0x9A, 0x3A), 1.2));
  p.drawLine(QPointF(72, 47), QPointF(236, 47));

  QFont line = SongFont(false);
  line.setPixelSize(12);
  p.setFont(line);
  p.setPen(QColor(0x5A, 0x4A, 0x2E));
  p.drawText(QRectF(72, 51, 168, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("文本和图片，一键成网页"));
  return logo;
}

}  // namespace quill::window
