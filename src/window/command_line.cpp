#include "window/command_line.h"

#include <QCommandLineParser>

#include "window/qt_text.h"
#include "window_rules/window_rules.h"

namespace quill::window {

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("把文件夹中的文本文件和图片转换成网页。"));
  // The program's own help and version options: Qt's would offer --help-all
  // too, whose text only Qt's own printing (which ends the program) gives.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明"));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("显示版本"));
  parser.addOptions({help, version});
  parser.addPositionalArgument(QStringLiteral("文件夹"),
                               QStringLiteral("窗口打开时文件夹框中的文件夹（默认是程序所在的文件夹）"),
                               QStringLiteral("[文件夹]"));

  const auto usageError = [](const QString& error) {
    return CommandLine{CommandLine::Action::kError, std::nullopt,
                       QStringLiteral("quillmere：%1\n请用 quillmere --help 查看说明。\n").arg(error)};
  };
  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    return {CommandLine::Action::kHelp, std::nullopt,
            parser.helpText() + QStringLiteral("\n主页：") + ToQString(MakerAddress()) + u'\n'};
  }
  if (parser.isSet(version)) {
    return {CommandLine::Action::kVersion, std::nullopt, QStringLiteral("quillmere " QUILL_VERSION "\n")};
  }
  const QStringList folders = parser.positionalArguments();
  if (folders.size() > 1) return usageError(QStringLiteral("多余的参数：") + folders[1]);
  CommandLine line;
  if (!folders.isEmpty()) line.folder = ToQString(GivenFolderText(ToText(folders.front())));
  return line;
}

}  // namespace quill::window
