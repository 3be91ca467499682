/*
 * Implements the window's toolkit-free rules: the web addresses, the run options, lookup of a
 * control by name, caption wrapping, the folder box text, and what close requests and drops do.
 * Each function is a pure mapping from its arguments, the header's constants and the platform path
 * helpers.
 */
#include "window_rules/window_rules.h"

#include <algorithm>
#include <cstring>

#include "platform/folder_path.h"
#include "platform/maker.h"

namespace quill::window {

Text MakerAddress() {
  return FromUtf8(kMakerAddress);
}

Text HelpAddress() {
  return MakerAddress() + FromUtf8(kHelpPath);
}

RunOptions WindowRunOptions(bool readerTicked) {
  RunOptions options;
  options.reader = readerTicked;
  return options;
}

const Control& ControlNamed(const char* name) {
  const auto* it = std::find_if(kControls.begin(), kControls.end(),
                                [name](const Control& c) { return std::strcmp(c.name, name) == 0; });
  // A name matching no control in kControls gives kClientArea.
  return it != kControls.end() ? *it : kClientArea;
}

Text WrapCaption(TextView caption, int room, const std::function<int(TextView)>& width, TextView lineBreak) {
  Text wrapped;
  Text line;
  for (const char16_t c : caption) {
    // Greedy wrapping breaks before a character only when the line is not empty. So a character
    // wider than `room` still sits alone on its own line. With room 3 and width counting
    // characters, "abcde" becomes "abc", lineBreak, "de".
    if (!line.empty() && width(line + c) > room) {
      wrapped += line;
      wrapped += lineBreak;
      line.clear();
    }
    line += c;
  }
  return wrapped + line;
}

namespace {

// "C:\": a drive's root keeps its separator, which alone makes it the root
// rather than the drive's current folder.
bool IsDriveRoot(TextView folder) {
  return kSep == u'\\' && folder.size() == 3 && folder[1] == u':' && folder[2] == kSep;
}

}  // namespace

Text FolderBoxText(TextView programFolder) {
  Text folder(programFolder);
  while (folder.size() > 1 && folder.back() == kSep && !IsDriveRoot(folder)) folder.pop_back();
  return folder;
}

Text GivenFolderText(TextView given) {
  return !given.empty() && IsFolder(given) ? FolderBoxText(WholePath(given)) : Text(given);
}

Text RunFolder(TextView boxText) {
  return SystemPath(boxText);
}

Text BrowseResult(TextView chosen, TextView kept) {
  return Text(chosen.empty() ? kept : chosen);
}

Text PickerTitle(TextView title) {
  return title.empty() ? Text(u"选择文件夹") : Text(title);
}

CloseStep OnCloseRequest(int16_t bStop) {
  // A nonzero bStop closes at once; zero asks first.
  return bStop != 0 ? CloseStep::kClose : CloseStep::kAsk;
}

CloseAnswer OnCloseAnswer(Answer answer) {
  return answer == Answer::Yes ? CloseAnswer::kEndProgram : CloseAnswer::kStay;
}

std::optional<Text> DroppedFolder(const std::vector<Text>& paths, bool idle) {
  // A drop is refused while a run is active, when more than one path is dropped, or when the path
  // is not a folder.
  if (!idle || paths.size() != 1 || !IsFolder(paths.front())) return std::nullopt;
  return FolderBoxText(WholePath(paths.front()));
}

}  // namespace quill::window
