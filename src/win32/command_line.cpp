#include "win32/command_line.h"

#include "window_rules/window_rules.h"

namespace quill::win32 {

namespace {

using namespace window::usage;

CommandLine UsageError(const Text& error) {
  return {CommandLine::Action::kError, std::nullopt, u"quillmere：" + error + Text(kCrLf) + Text(kSeeHelp)};
}

Text Help() {
  return u"用法：quillmere.exe [选项] " + Text(kFolderSyntax) + Text(kCrLf) + Text(kSummary) +
         u"\r\n\r\n选项：\r\n  -h, --help        " + Text(kHelpOption) + u"\r\n  -v, --version     " +
         Text(kVersionOption) + u"\r\n\r\n参数：\r\n  " + Text(kFolder) + u"            " + Text(kFolderMeaning) +
         u"\r\n\r\n" + Text(kHomePage) + window::MakerAddress();
}

// A folder given as "C:\My notes\" reaches the program as `C:\My notes"`: the
// system's splitting reads \" as a quote. No Windows path holds a quote, so
// one at the end was that separator.
Text Unquoted(Text argument) {
  if (argument.size() > 1 && argument.back() == u'"') argument.back() = u'\\';
  return argument;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<Text>& arguments) {
  std::vector<Text> folders;
  bool options = true;
  for (const Text& argument : arguments) {
    if (options && argument == u"--") {
      options = false;
    } else if (options && (argument == u"-h" || argument == u"--help" || argument == u"/?")) {
      return {CommandLine::Action::kHelp, std::nullopt, Help()};
    } else if (options && (argument == u"-v" || argument == u"--version")) {
      return {CommandLine::Action::kVersion, std::nullopt, u"quillmere " + FromUtf8(QUILL_VERSION)};
    } else if (options && argument.size() > 1 && argument[0] == u'-') {
      return UsageError(u"未知的选项：" + argument);
    } else {
      folders.push_back(Unquoted(argument));
    }
  }
  if (folders.size() > 1) return UsageError(Text(kSurplus) + folders[1]);
  CommandLine line;
  if (!folders.empty()) line.folder = window::GivenFolderText(folders.front());
  return line;
}

}  // namespace quill::win32
