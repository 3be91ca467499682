#pragma once
// What the window decides, kept apart from the widgets so that it can be
// checked without a screen: the web addresses, where every control sits, what
// a close request does, which folder the folder box starts with, what a drop
// or a cancelled folder picker leaves in it, and when a pump really runs the
// queued window events.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "platform/maker.h"
#include "run/run_host.h"

namespace quill::window {

// The maker's web site (shown by the link, opened by the logo) and its help page.
QString MakerAddress();
QString HelpAddress();

// The layout is kept in twips, as it was drawn; at 96 dots per inch a pixel
// is 15 twips.
inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

struct Place {
  const char* name;  // the control's object name
  int left, top, width, height;
};

inline constexpr Place kClientArea{"FrmQuillmere", 0, 0, 5490, 3540};

// Left and top are within the window, except Option1 and Option2, which sit
// within Frame1.
inline constexpr std::array<Place, 12> kPlaces{{
    {"TxtPath", 180, 180, 3720, 315},
    {"CmdBrowse", 4110, 180, 1215, 375},
    {"ImgLogo", 180, 600, 3720, 1170},
    {"CmdRun", 4080, 780, 1215, 375},
    {"CmdStop", 4080, 1380, 1215, 375},
    {"Frame1", 180, 1980, 2865, 585},
    {"Option1", 360, 240, 945, 285},
    {"Option2", 1650, 210, 825, 345},
    {"Check1", 3210, 1980, 1965, 465},
    {"lblMsg", 180, 2670, 5115, 300},
    {"LblUrl", 1980, 3150, 2415, 180},
    {"Label1", 4470, 3180, 855, 195},
}};

// The place of the control named `name`; every control of the window has one.
const Place& PlaceOf(const char* name);

// The folder box at start: the program's own folder, without a closing "/"
// unless it is the root.
QString FolderBoxText(const QString& programFolder);

// The folder box at start for a folder named on the command line: a folder
// that exists as its full path, so that "." shows where it is; anything else
// as it was given, for the run to report.
QString GivenFolderText(const QString& given);

// What the folder picker leaves in the folder box: the chosen folder, or the
// text the box had when nothing was chosen.
QString BrowseResult(const QString& chosen, const QString& kept);

// The picker's title; an empty one falls back to the system's usual wording.
QString PickerTitle(const QString& title);

// A close request: with no run active the window simply closes; during a run
// the user is asked, and Yes ends the program where it stands.
enum class CloseStep { kClose, kAsk };
CloseStep OnCloseRequest(int16_t bStop);
enum class CloseAnswer { kEndProgram, kStay };
CloseAnswer OnCloseAnswer(Answer answer);

// A drop on the window: one local folder, while no run is active, becomes the
// folder box's text; anything else is refused.
std::optional<QString> DroppedFolder(const QList<QUrl>& urls, bool idle);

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
