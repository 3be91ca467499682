#pragma once
// What the window decides, on the core's text and free of any toolkit, so
// that the Qt window on Linux and the native window on Windows decide it
// once and alike, and tests check it without a screen: the controls (where
// each sits, what it says, what a screen reader calls it), the web addresses,
// what a close request does, which folder the folder box starts with, what a
// drop or a cancelled folder picker leaves in it, and when a pump really runs
// the queued window events.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "run/run.h"
#include "run/run_host.h"

namespace quill::window {

// The window's caption and the folder picker's title.
inline constexpr TextView kCaption = u"Quillmere";
inline constexpr TextView kPickerTitle = u"选择文件目录";

// The window program's command line, `quillmere [FOLDER]`, as its help and
// its usage errors word it.
namespace usage {
inline constexpr TextView kSummary = u"把文件夹中的文本文件和图片转换成网页。";
inline constexpr TextView kHelpOption = u"显示本说明";
inline constexpr TextView kVersionOption = u"显示版本";
inline constexpr TextView kFolder = u"文件夹";
inline constexpr TextView kFolderSyntax = u"[文件夹]";
inline constexpr TextView kFolderMeaning = u"窗口打开时文件夹框中的文件夹（默认是程序所在的文件夹）";
inline constexpr TextView kSurplus = u"多余的参数：";
inline constexpr TextView kSeeHelp = u"请用 quillmere --help 查看说明。";
inline constexpr TextView kHomePage = u"主页：";
}  // namespace usage

// Exit status for a usage error, as the console program has it.
inline constexpr int kExitUsage = 64;

// The maker's web site (shown by the link, opened by the logo) and its help page.
Text MakerAddress();
Text HelpAddress();

// The layout is kept in twips, as it was drawn; at 96 dots per inch a pixel
// is 15 twips, and a screen of more dots per inch scales it alike.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kTwipsPerInch = 1440;
constexpr int TwipsToPixels(int twips, int dpi = 96) {
  return (twips * dpi + kTwipsPerInch / 2) / kTwipsPerInch;
}

// One control: its place in twips and its words. Left and top are within the
// window, except Option1 and Option2, which sit within Frame1.
struct Control {
  const char* name;  // the control's name
  int left, top, width, height;
  TextView caption = {};         // what it shows from the start; empty: nothing, or set when the window loads
  TextView accessibleName = {};  // what a screen reader calls it; empty: its caption
  TextView description = {};     // what a screen reader adds; empty: nothing
  TextView tooltip = {};
};

inline constexpr Control kClientArea{"FrmQuillmere", 0, 0, 5490, 3540, kCaption};

inline constexpr std::array<Control, 13> kControls{{
    {"TxtPath", 180, 180, 3720, 315, {}, u"要转换的文件夹", u"其中的文本文件和图片将转换成网页"},
    {"CmdBrowse", 4110, 180, 1215, 375, u"打开目录", {}, u"选择要转换的文件夹"},
    {"ImgLogo",
     180,
     600,
     3720,
     1170,
     {},
     u"Quillmere 标志",
     u"欢迎访问！点击打开制作者的网站",
     u"欢迎访问！"},
    {"CmdRun", 4080, 780, 1215, 375, u"干  活", u"干活", u"开始转换文件夹中的文本文件和图片"},
    {"CmdStop", 4080, 1380, 1215, 375, u"停下来", {}, u"停止正在进行的转换"},
    {"Frame1", 180, 1980, 2865, 585, u"转化成的网页采用的编码形式"},
    {"Option1", 360, 240, 945, 285, u"GB2312", {}, u"网页采用 GB2312 编码"},
    {"Option2", 1650, 210, 825, 345, u"UTF-8", {}, u"网页采用 UTF-8 编码"},
    {"Check1", 3210, 1980, 1965, 465, u"转换包括子文件夹下的文件"},
    // In the free corner below the status line, left of the link, level
    // with it, so that the window keeps its size.
    {"Check2",
     180,
     3090,
     1665,
     285,
     u"阅读版式",
     {},
     u"网页加上目录、上下章链接和适合手机阅读的版式",
     u"网页加上目录、上下章链接和适合手机阅读的版式"},
    // The status line is read as what it shows.
    {"lblMsg", 180, 2670, 5115, 300, {}, {}, u"转换状态"},
    // Its caption is the maker's address, MakerAddress().
    {"LblUrl", 1980, 3150, 2415, 180, {}, {}, u"在线帮助！点击打开帮助网页", u"在线帮助！"},
    {"Label1", 4470, 3180, 855, 195, u"荣誉出品"},
}};

// What a run started from the window does besides converting, from the
// reading layout box as it is when the run starts: the whole run is written
// in one style, and a change during the run counts from the next one.
// Unticked, the run is the one the window always started.
RunOptions WindowRunOptions(bool readerTicked);

// The control named `name`; every control of the window has one.
const Control& ControlNamed(const char* name);

// The caption broken over lines, between any two characters, as Chinese
// text is broken (it has no spaces to break at), so that no line is wider
// than `room` as `width` measures a line; `lineBreak` goes between lines.
Text WrapCaption(TextView caption, int room, const std::function<int(TextView)>& width, TextView lineBreak);

// The folder box at start: the program's own folder, without a closing
// separator unless it is the root (on Windows, a drive's root).
Text FolderBoxText(TextView programFolder);

// The folder box at start for a folder named on the command line: a folder
// that exists as its whole path, so that "." shows where it is; anything else
// as it was given, for the run to report.
Text GivenFolderText(TextView given);

// The folder a run converts: the folder box's text in the system's own form.
Text RunFolder(TextView boxText);

// What the folder picker leaves in the folder box: the chosen folder, or the
// text the box had when nothing was chosen.
Text BrowseResult(TextView chosen, TextView kept);

// The picker's title; an empty one falls back to the system's usual wording.
Text PickerTitle(TextView title);

// The question before a page is replaced offers a third answer besides Yes
// and No, under this label in both windows (Qt's own translation words it
// differently); the run gives the answer its meaning. The native window
// draws all three buttons itself, under these labels, in this order.
inline constexpr TextView kYesLabel = u"是(&Y)";
inline constexpr TextView kYesToAllLabel = u"全部是(&A)";
inline constexpr TextView kNoLabel = u"否(&N)";

// A close request: with no run active the window simply closes; during a run
// the user is asked, and Yes ends the program where it stands.
enum class CloseStep { kClose, kAsk };
CloseStep OnCloseRequest(int16_t bStop);
enum class CloseAnswer { kEndProgram, kStay };
CloseAnswer OnCloseAnswer(Answer answer);

// A drop on the window of the files at `paths`: one folder, while no run is
// active, becomes the folder box's text; anything else is refused.
std::optional<Text> DroppedFolder(const std::vector<Text>& paths, bool idle);

// Which pumps really run the queued events. Running them costs microseconds
// even when nothing waits, much more than composing one line of text, so a
// pump runs them only when `interval` has passed since they last ran, or when
// the gate was armed (at the start of a run and whenever the status line
// changes, i.e. at the start of each file), so that events already queued
// there are seen at once. The clock itself is read only every kStride pumps.
class PumpGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kStride = 16;

  explicit PumpGate(Clock::duration interval = std::chrono::milliseconds(2)) : interval_(interval) {}

  void Arm() { armed_ = true; }

  // True when this pump must run the queued events; `now` reads the clock.
  template <class Now>
  bool Due(Now&& now) {
    if (armed_) return true;
    if (++count_ < kStride) return false;
    count_ = 0;
    return now() - last_ >= interval_;
  }

  // The events have just run; `at` is the time they finished.
  void Ran(Clock::time_point at) {
    armed_ = false;
    count_ = 0;
    last_ = at;
  }

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  int count_ = 0;
  bool armed_ = true;
};

}  // namespace quill::window
