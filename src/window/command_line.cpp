/*
 * Turns the Qt program's arguments into one action: open the window, print help, print the
 * version, or report a usage error. The parser is given the program's own help and version options
 * and one optional FOLDER argument. Parse failures and a second folder become errors that point to
 * the help, and a single folder goes through GivenFolderText before the window sees it.
 */
#include "window/command_line.h"

#include <QCommandLineParser>

#include "window/qt_text.h"
#include "window_rules/window_rules.h"

namespace quill::window {

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(ToQString(usage::kSummary));
  // The program's own help and version options: Qt's would offer --help-all
  // too, whose text only Qt's own printing (which ends the program) gives.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, ToQString(usage::kHelpOption));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   ToQString(usage::kVersionOption));
  parser.addOptions({help, version});
  parser.addPositionalArgument(ToQString(usage::kFolder), ToQString(usage::kFolderMeaning),
                               ToQString(usage::kFolderSyntax));

  const auto usageError = [](const QString& error) {
    return CommandLine{CommandLine::Action::kError, std::nullopt,
                       QStringLiteral("quillmere：%1\n%2\n").arg(error, ToQString(usage::kSeeHelp))};
  };
  // The parse is checked before isSet is read. Help beats version when both are given, because it
  // is tested first.
  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    return {CommandLine::Action::kHelp, std::nullopt,
            parser.helpText() + u'\n' + ToQString(usage::kHomePage) + ToQString(MakerAddress()) + u'\n'};
  }
  if (parser.isSet(version)) {
    return {CommandLine::Action::kVersion, std::nullopt, QStringLiteral("quillmere " QUILL_VERSION "\n")};
  }
  const QStringList folders = parser.positionalArguments();
  // Only the first surplus argument is named: with `a b c` the message ends in b.
  if (folders.size() > 1) return usageError(ToQString(usage::kSurplus) + folders[1]);
  CommandLine line;
  if (!folders.isEmpty()) line.folder = ToQString(GivenFolderText(ToText(folders.front())));
  return line;
}

}  // namespace quill::window
