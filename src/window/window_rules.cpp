/*
 * Implements the window's decisions as plain functions over strings, URLs and answers, so each can
 * be checked without widgets; they read the place table and address constants that the header and
 * included headers declare.
 */
#include "window/window_rules.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFileInfo>

#include "run/run_host.h"

namespace quill::window {

QString MakerAddress() { return QString::fromLatin1(kMakerAddress); }

QString HelpAddress() { return MakerAddress() + QString::fromLatin1(kHelpPath); }

const Place& PlaceOf(const char* name) {
  const auto* it =
      std::find_if(kPlaces.begin(), kPlaces.end(), [name](const Place& p) { return std::strcmp(p.name, name) == 0; });
  // A name missing from kPlaces falls back to the client area's place instead of failing.
  return it != kPlaces.end() ? *it : kClientArea;
}

QString FolderBoxText(const QString& programFolder) {
  // Trailing slashes are chopped while more than one character remains, so "/a/b//" becomes "/a/b"
  // and "/" stays "/".
  QString folder = programFolder;
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

QString GivenFolderText(const QString& given) {
  const QFileInfo info(given);
  return !given.isEmpty() && info.isDir() ? FolderBoxText(QDir::cleanPath(info.absoluteFilePath())) : given;
}

QString BrowseResult(const QString& chosen, const QString& kept) { return chosen.isEmpty() ? kept : chosen; }

QString PickerTitle(const QString& title) { return title.isEmpty() ? QStringLiteral("选择文件夹") : title; }

CloseStep OnCloseRequest(int16_t bStop) { return bStop != 0 ? CloseStep::kClose : CloseStep::kAsk; }

CloseAnswer OnCloseAnswer(Answer answer) {
  return answer == Answer::Yes ? CloseAnswer::kEndProgram : CloseAnswer::kStay;
}

std::optional<QString> DroppedFolder(const QList<QUrl>& urls, bool idle) {
  // A drop is refused during a run, for more or fewer than one URL, or for a non-local URL.
  if (!idle || urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  const QFileInfo info(urls.front().toLocalFile());
  if (!info.isDir()) return std::nullopt;
  return FolderBoxText(info.absoluteFilePath());
}

}  // namespace quill::window
