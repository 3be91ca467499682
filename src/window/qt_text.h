#pragma once
// Text and QString are both UTF-16: the units pass unchanged.

#include <QString>

#include "platform/text.h"

namespace quill::window {

inline QString ToQString(TextView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace quill::window
