#include "win32/command_line.h"

#include "window_rules/window_rules.h"

namespace quill::win32 {

namespace {

CommandLine UsageError(const Text& error) {
  return {CommandLine::Action::kError, std::nullopt, u"quillmere：" + error + u"\r\n请用 quillmere --help 查看说明。"};
}

Text Help() {
  return u"用法：quillmere.exe [选项] [文件夹]\r\n"
         u"把文件夹中的文本文件和图片转换成网页。\r\n\r\n"
         u"选项：\r\n"
         u"  -h, --help        显示本说明\r\n"
         u"  -v, --version     显示版本\r\n\r\n"
         u"参数：\r\n"
         u"  文件夹            窗口打开时文件夹框中的文件夹（默认是程序所在的文件夹）\r\n\r\n"
         u"主页：" +
         window::MakerAddress();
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
  if (folders.size() > 1) return UsageError(u"多余的参数：" + folders[1]);
  CommandLine line;
  if (!folders.empty()) line.folder = window::GivenFolderText(folders.front());
  return line;
}

}  // namespace quill::win32
