#pragma once
// The window program's command line: `quillmere.exe [FOLDER]`, so that
// Explorer opens a folder with it (its context menu, a folder dropped on the
// program's icon), plus --help and --version, which a window program shows in
// a message box: it has no console to print to.

#include <optional>
#include <vector>

#include "platform/text.h"

namespace quill::win32 {

struct CommandLine {
  enum class Action { kOpen, kHelp, kVersion, kError };
  Action action = Action::kOpen;
  // The folder box's text at start; none: the program's own folder.
  std::optional<Text> folder;
  // What --help, --version or a usage error shows.
  Text text;
};

// `arguments` as the system splits the command line, without the program.
CommandLine ParseCommandLine(const std::vector<Text>& arguments);

}  // namespace quill::win32
