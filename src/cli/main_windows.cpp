// quillmere-cli.exe: the arguments arrive as UTF-16, so a folder named in any
// script reaches the run whole, whatever the console's code page.

#include <cwchar>
#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(quill::PathToNative(
        quill::TextView(reinterpret_cast<const char16_t*>(argv[i]), std::wcslen(argv[i]))));
  }
  return quill::cli::RunProgram(args);
}
