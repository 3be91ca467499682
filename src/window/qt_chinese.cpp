/*
 * Fixes the program's default locale to Chinese (China), then loads Qt's zh_CN translation from
 * the given folder and installs it.
 */
#include "window/qt_chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quill::window {

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallQtChinese(QTranslator& translator, const QString& folder) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // Installing is tried only after a successful load, so a missing file returns false.
  return translator.load(QStringLiteral("qtbase_zh_CN"), folder) &&
         QCoreApplication::installTranslator(&translator);
}

}  // namespace quill::window
