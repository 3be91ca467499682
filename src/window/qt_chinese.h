#pragma once
// Qt's own texts in Chinese. The window speaks Simplified Chinese whatever the
// system's language, and Qt does not load its translations by itself: without
// them the standard buttons, the folder picker and the command-line help would
// stay English.

#include <QString>

class QTranslator;

namespace quill::window {

// Where the system keeps Qt's translations.
QString QtTranslationsFolder();

// Fixes the zh_CN locale for the program and installs `translator` with Qt's
// zh_CN translation from `folder`. False when the translation is missing: the
// program then goes on in Qt's English. `translator` must outlive its use.
bool InstallQtChinese(QTranslator& translator, const QString& folder = QtTranslationsFolder());

}  // namespace quill::window
