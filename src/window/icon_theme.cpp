// Build helper: draws the desktop's icons from the window icon's picture
// source, so that the menu, the task bar and the window show one picture.
//
//   quill_icon_theme <source.xpm> <folder> <name>
//
// writes <folder>/<N>x<N>/apps/<name>.png for every size the hicolor theme
// looks for, and <folder>/scalable/apps/<name>.svg.

#include <cstdio>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The source is pixel art: whole multiples keep its pixels square and sharp;
// other sizes are smoothed down from the next whole multiple above them.
QImage AtSize(const QImage& source, int size) {
  const int factor = (size + source.width() - 1) / source.width();
  QImage image = source.scaled(source.width() * factor, source.height() * factor, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
  if (image.width() != size) {
    image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

// The same pixels as squares of a vector picture, one rectangle for each run
// of a colour along a row.
QByteArray AsSvg(const QImage& source) {
  QString svg =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
          "shape-rendering=\"crispEdges\">\n")
          .arg(source.width())
          .arg(source.height());
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width();) {
      const QRgb colour = source.pixel(x, y);
      int end = x + 1;
      while (end < source.width() && source.pixel(end, y) == colour) ++end;
      if (qAlpha(colour) != 0) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(end - x)
                   .arg(QColor(colour).name());
      }
      x = end;
    }
  }
  svg += QStringLiteral("</svg>\n");
  return svg.toUtf8();
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
         file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quill_icon_theme <source.xpm> <folder> <name>\n");
    return 64;
  }
  const QImage source = QImage(QString::fromLocal8Bit(argv[1]), "XPM").convertToFormat(QImage::Format_ARGB32);
  if (source.isNull()) {
    std::fprintf(stderr, "quill_icon_theme: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (const int size : kSizes) {
    const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(folder).arg(size).arg(name);
    if (!QDir().mkpath(QFileInfo(path).path()) || !AtSize(source, size).save(path, "PNG")) {
      std::fprintf(stderr, "quill_icon_theme: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  const QString svg = QStringLiteral("%1/scalable/apps/%2.svg").arg(folder, name);
  if (!Write(svg, AsSvg(source))) {
    std::fprintf(stderr, "quill_icon_theme: cannot write %s\n", qPrintable(svg));
    return 1;
  }
  return 0;
}
