// The window's decisions, without a toolkit: the Qt window and the native
// Windows window both act on them.

#include "window_rules/window_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/int16.h"
#include "run/run_host.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace quill::window {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr bool kWindows = kSep == u'\\';

TEST(WindowRules, Addresses) {
  EXPECT_EQ(MakerAddress(), u"http://www.example.com");
  EXPECT_EQ(HelpAddress(), u"http://www.example.com/thread-8103-1-1.html");
}

// 15 twips to the pixel at 96 dots per inch; 150% and 200% scale alike.
TEST(WindowRules, TwipsToPixels) {
  EXPECT_EQ(TwipsToPixels(kClientArea.width), 366);
  EXPECT_EQ(TwipsToPixels(kClientArea.height), 236);
  EXPECT_EQ(TwipsToPixels(kClientArea.width, 144), 549);
  EXPECT_EQ(TwipsToPixels(kClientArea.height, 192), 472);
  EXPECT_EQ(TwipsToPixels(ControlNamed("Option2").top, 96), 14);  // 210 twips: 14 pixels exactly
  EXPECT_EQ(TwipsToPixels(ControlNamed("LblUrl").height, 96), 12);
  EXPECT_EQ(TwipsToPixels(7), 0);
  EXPECT_EQ(TwipsToPixels(8), 1);
}

TEST(WindowRules, ControlsAreNamedOnce) {
  std::set<std::string> names;
  for (const Control& c : kControls) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_EQ(&ControlNamed(c.name), &c);
  }
  EXPECT_EQ(&ControlNamed("NoSuchControl"), &kClientArea);
  EXPECT_EQ(ControlNamed("CmdRun").caption, u"干  活");
  EXPECT_EQ(ControlNamed("CmdRun").accessibleName, u"干活");
}

// The reading layout box found a place of its own: every control lies
// within the client area, which kept its size, and none overlaps another
// (the options lie within their frame, placed relative to it).
TEST(WindowRules, ControlsShareNoSpace) {
  const auto inFrame = [](const Control& c) { return std::string(c.name).starts_with("Option"); };
  for (const Control& a : kControls) {
    if (inFrame(a)) continue;
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.left + a.width <= kClientArea.width &&
                a.top + a.height <= kClientArea.height)
        << a.name;
    for (const Control& b : kControls) {
      if (&a == &b || inFrame(b)) continue;
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                         a.top + a.height <= b.top || b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
  EXPECT_EQ(ControlNamed("Check2").caption, u"阅读版式");
  EXPECT_EQ(ControlNamed("Check2").tooltip, u"网页加上目录、上下章链接和适合手机阅读的版式");
}

// The box says only whether the run is in the reading layout; everything
// else stays the run the window always started.
TEST(WindowRules, WindowRunOptions) {
  for (const bool ticked : {false, true}) {
    const RunOptions options = WindowRunOptions(ticked);
    EXPECT_EQ(options.reader, ticked);
    EXPECT_FALSE(options.dryRun || options.update || options.indexName || options.textForm);
  }
}

// A caption as wide as ten units per character, broken where the next
// character would pass the room.
TEST(WindowRules, WrapCaption) {
  const auto width = [](TextView line) { return static_cast<int>(line.size()) * 10; };
  EXPECT_EQ(WrapCaption(u"转换包括子文件夹下的文件", 45, width, u"\n"), u"转换包括\n子文件夹\n下的文件");
  EXPECT_EQ(WrapCaption(u"转换包括子文件夹下的文件", 200, width, u"\r\n"), u"转换包括子文件夹下的文件");
  EXPECT_EQ(WrapCaption(u"转换", 5, width, u"\r\n"), u"转\r\n换");  // one character always goes on a line
  EXPECT_EQ(WrapCaption(u"", 5, width, u"\n"), u"");
}

struct FolderBoxCase {
  std::string name;
  Text programFolder;
  Text expected;
};

class FolderBox : public testing::TestWithParam<FolderBoxCase> {};

TEST_P(FolderBox, NoClosingSeparatorButTheRoot) {
  EXPECT_EQ(FolderBoxText(GetParam().programFolder), GetParam().expected);
}

std::vector<FolderBoxCase> FolderBoxCases() {
  if (kWindows) {
    return {{"plain", u"C:\\Program Files\\Quillmere", u"C:\\Program Files\\Quillmere"},
            {"closing_separator", u"D:\\tools\\", u"D:\\tools"},
            {"drive_root", u"C:\\", u"C:\\"},
            {"drive_root_twice", u"C:\\\\", u"C:\\"},
            {"share", u"\\\\server\\share\\", u"\\\\server\\share"}};
  }
  return {{"plain", u"/usr/local/bin", u"/usr/local/bin"},
          {"closing_separator", u"/opt/quillmere/", u"/opt/quillmere"},
          {"root", u"/", u"/"},
          {"root_twice", u"//", u"/"}};
}

INSTANTIATE_TEST_SUITE_P(WindowRules, FolderBox, testing::ValuesIn(FolderBoxCases()), test::CaseName());

// A folder named on the command line or dropped: an existing one as its whole
// path, anything else as it came.
TEST(WindowRules, GivenFolder) {
  TempDir dir;
  dir.Write("note.txt", "x");
  const Text folder = dir.PathText();
  EXPECT_EQ(GivenFolderText(folder + kSep), folder);
  EXPECT_EQ(GivenFolderText(folder + kSep + u"." + kSep), folder);
  EXPECT_EQ(GivenFolderText(u"."), FolderBoxText(test::TextOfPath(std::filesystem::current_path())));
  EXPECT_EQ(GivenFolderText(folder + kSep + u"note.txt"), folder + kSep + u"note.txt");
  EXPECT_EQ(GivenFolderText(u"no/such"), u"no/such");
  EXPECT_EQ(GivenFolderText(u""), u"");
  if (kWindows) {
    Text forward = folder;
    for (char16_t& u : forward) {
      if (u == u'\\') u = u'/';
    }
    EXPECT_EQ(GivenFolderText(forward + u"/"), folder);
  }
}

TEST(WindowRules, RunFolderIsTheSystemsForm) {
  EXPECT_EQ(RunFolder(u"D:/docs/notes"), kWindows ? u"D:\\docs\\notes" : u"D:/docs/notes");
  EXPECT_EQ(RunFolder(u""), u"");
}

TEST(WindowRules, Picker) {
  EXPECT_EQ(PickerTitle(kPickerTitle), u"选择文件目录");
  EXPECT_EQ(PickerTitle(u""), u"选择文件夹");
  EXPECT_EQ(BrowseResult(u"", u"typed by hand"), u"typed by hand");
  EXPECT_EQ(BrowseResult(u"chosen", u"typed by hand"), u"chosen");
}

struct CloseCase {
  std::string name;
  int16_t bStop;
  Answer answer;
  bool asks;
  bool ends;
};

class CloseRequest : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequest, AsksOnlyDuringARun) {
  const CloseCase& c = GetParam();
  EXPECT_EQ(OnCloseRequest(c.bStop) == CloseStep::kAsk, c.asks);
  if (c.asks) {
    EXPECT_EQ(OnCloseAnswer(c.answer) == CloseAnswer::kEndProgram, c.ends);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowRules, CloseRequest,
                         testing::Values(CloseCase{"idle_closes", kTrue, Answer::No, false, false},
                                         CloseCase{"any_non_zero_flag_is_idle", 1, Answer::No, false, false},
                                         CloseCase{"running_yes_ends", kFalse, Answer::Yes, true, true},
                                         CloseCase{"running_no_stays", kFalse, Answer::No, true, false}),
                         test::CaseName());

TEST(WindowRules, DroppedFolder) {
  TempDir dir;
  dir.Write("note.txt", "x");
  const Text folder = dir.PathText();
  EXPECT_EQ(DroppedFolder({folder}, true), std::optional<Text>(folder));
  EXPECT_EQ(DroppedFolder({folder + kSep}, true), std::optional<Text>(folder));
  EXPECT_EQ(DroppedFolder({folder}, false), std::nullopt);
  EXPECT_EQ(DroppedFolder({dir.TextOf("note.txt")}, true), std::nullopt);
  EXPECT_EQ(DroppedFolder({folder, folder}, true), std::nullopt);
  EXPECT_EQ(DroppedFolder({dir.TextOf("gone")}, true), std::nullopt);
  EXPECT_EQ(DroppedFolder({}, true), std::nullopt);
}

// Armed, a pump runs the events without looking at the clock; otherwise the
// clock is read every kStride pumps, and the events run once the interval has
// passed.
TEST(WindowRules, PumpGate) {
  using Clock = PumpGate::Clock;
  Clock::time_point now{};
  int reads = 0;
  const auto clock = [&] {
    ++reads;
    return now;
  };
  PumpGate gate(2ms);

  EXPECT_TRUE(gate.Due(clock));
  EXPECT_EQ(reads, 0);
  gate.Ran(now);

  now += 1ms;
  for (int i = 1; i < PumpGate::kStride; ++i) EXPECT_FALSE(gate.Due(clock));
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(gate.Due(clock));
  EXPECT_EQ(reads, 1);

  now += 1ms;
  for (int i = 1; i < PumpGate::kStride; ++i) EXPECT_FALSE(gate.Due(clock));
  EXPECT_TRUE(gate.Due(clock));
  gate.Ran(now);

  gate.Arm();
  EXPECT_TRUE(gate.Due(clock));
}

}  // namespace
}  // namespace quill::window
