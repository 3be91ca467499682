// Build helper: turns the window icon's picture source into the PNG file that
// desktops expect in their icon theme.
//   quill_icon_png <source.xpm> <target.png>

#include <cstdio>

#include <QImage>
#include <QString>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quill_icon_png <source.xpm> <target.png>\n");
    return 64;
  }
  const QImage image(QString::fromLocal8Bit(argv[1]), "XPM");
  if (image.isNull()) {
    std::fprintf(stderr, "quill_icon_png: cannot read %s\n", argv[1]);
    return 1;
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "quill_icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
