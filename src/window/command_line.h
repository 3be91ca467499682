#pragma once
// The window program's command line: `quillmere [FOLDER]`, so that a file
// manager or the desktop's menu can open a folder with it, plus --help and
// --version.

#include <optional>

#include <QString>
#include <QStringList>

#include "window_rules/window_rules.h"

namespace quill::window {

struct CommandLine {
  enum class Action { kOpen, kHelp, kVersion, kError };
  Action action = Action::kOpen;
  // The folder box's text at start; none: the program's own folder.
  std::optional<QString> folder;
  // What --help, --version or a usage error prints, line end included.
  QString text;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
// The help is in Chinese once Qt's translation is installed.
CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace quill::window
