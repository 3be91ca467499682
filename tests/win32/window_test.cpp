// The native window against the real run, under Wine on a virtual display:
// the real form with the system's controls, its start state and layout, runs
// over real folders, and the user acting during a run (Stop, closing, the
// options, link and logo, a drop). What the user would do during a run is
// posted to the window's queue before the run's next pump, so it reaches the
// run exactly as a click would; the message boxes and the folder picker are
// answered by the test.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/int16.h"
#include "platform/windows/wide_path.h"
#include "scripted_dialogs.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "win32/command_line.h"
#include "win32/frm_quillmere.h"
#include "window_rules/window_rules.h"

namespace quill::win32 {
namespace {

using test::ScriptedDialogs;
using test::TempDir;
using window::TwipsToPixels;

constexpr char kCloseYesChild[] = "--close-yes-child";
constexpr TextView kDone = u"已经干完！";
constexpr TextView kStopped = u"转换过程被终止！";
constexpr TextView kWarning = u"警告！";

// A text of `lines` short ASCII lines: long enough that the run pumps many
// times while composing its page.
std::string LongText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "  of a long text\r\n";
  return text;
}

void SetText(HWND control, const Text& text) { ::SetWindowTextW(control, AsWide(text)); }

Text TextOf(HWND control) { return FrmQuillmere::TextOf(control); }

bool Checked(HWND control) { return ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A click as the user makes it, handled at once (the Run button's runs the
// whole run), or posted, to be handled at the run's next pump.
void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }
void PostClick(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }
void PostMouseClick(HWND control) {
  ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// Calls `act` once, inside the run, when the status line first starts with `prefix`.
void OnStatus(FrmQuillmere& w, TextView prefix, std::function<void()> act) {
  auto done = std::make_shared<bool>(false);
  w.onStatus = [prefix, act, done](const Text& text) {
    if (!*done && text.starts_with(prefix)) {
      *done = true;
      act();
    }
  };
}

// Where a control sits within the window's client area.
RECT PlaceOf(FrmQuillmere& w, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, w.Hwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Where the layout puts a control at `dpi`; the options within their frame.
RECT ExpectedPlace(const window::Control& c, int dpi) {
  int left = c.left;
  int top = c.top;
  if (std::strncmp(c.name, "Option", 6) == 0) {
    left += window::ControlNamed("Frame1").left;
    top += window::ControlNamed("Frame1").top;
  }
  const int x = TwipsToPixels(left, dpi);
  const int y = TwipsToPixels(top, dpi);
  return {x, y, x + TwipsToPixels(c.width, dpi), y + TwipsToPixels(c.height, dpi)};
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

std::string Utf8(TextView text) { return ToUtf8(text); }

// A window shown, its folder box naming a fresh folder holding `files`.
struct RunFixture {
  explicit RunFixture(std::initializer_list<std::pair<const char*, std::string>> files) {
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    w.Show(SW_SHOWNOACTIVATE);
    SetText(w.TxtPath, dir.PathText());
  }
  TempDir dir;
  ScriptedDialogs dialogs;
  FrmQuillmere w{dialogs};
};

void ExpectIdle(FrmQuillmere& w) {
  EXPECT_TRUE(::IsWindowEnabled(w.CmdRun));
  EXPECT_TRUE(::IsWindowEnabled(w.CmdBrowse));
  EXPECT_TRUE(::IsWindowEnabled(w.TxtPath));
  EXPECT_FALSE(::IsWindowEnabled(w.CmdStop));
  EXPECT_EQ(w.State().bStop, kTrue);
  EXPECT_TRUE(w.State().sText.empty());
  EXPECT_TRUE(w.State().sHtml.empty());
}

// Files dropped on the window from Explorer, as the shell hands them over.
LRESULT Drop(FrmQuillmere& w, const std::vector<Text>& paths) {
  Text list;
  for (const Text& path : paths) list += path + u'\0';
  list += u'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(char16_t);
  const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  auto* files = static_cast<DROPFILES*>(::GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), list.data(), list.size() * sizeof(char16_t));
  ::GlobalUnlock(memory);
  // The window lets the memory go (DragFinish), as with a real drop.
  return ::SendMessageW(w.Hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// The child's part of the close test: a run over `folder` whose window is
// asked to close while composing the long text, and the answer Yes. Returns
// only when the program did not end at once.
int CloseYesChild(const Text& folder) {
  ScriptedDialogs dialogs;
  dialogs.AnswerNext(Answer::Yes);
  FrmQuillmere w(dialogs);
  w.Show();
  SetText(w.TxtPath, folder);
  OnStatus(w, u"总文件数", [&w] { ::PostMessageW(w.Hwnd(), WM_CLOSE, 0, 0); });
  Click(w.CmdRun);
  return 3;
}

TEST(Win32Window, StartState) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  ASSERT_NE(w.Hwnd(), nullptr);
  w.Show();

  std::wstring program(MAX_PATH, L'\0');
  program.resize(::GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
  const Text programFolder(AsText(program.data(), program.find_last_of(L'\\')));
  EXPECT_EQ(Utf8(TextOf(w.TxtPath)), Utf8(programFolder));
  EXPECT_TRUE(Checked(w.Option1));
  EXPECT_FALSE(Checked(w.Option2));
  EXPECT_TRUE(Checked(w.Check1));
  EXPECT_FALSE(Checked(w.Check2));
  EXPECT_FALSE(::IsWindowEnabled(w.CmdStop));
  EXPECT_TRUE(::IsWindowEnabled(w.CmdRun) && ::IsWindowEnabled(w.CmdBrowse) && ::IsWindowEnabled(w.TxtPath));
  EXPECT_TRUE(TextOf(w.lblMsg).empty());
  EXPECT_EQ(::GetFocus(), w.CmdRun);
  EXPECT_EQ(w.State().bStop, kTrue);

  EXPECT_EQ(TextOf(w.Hwnd()), u"Quillmere");
  RECT client{};
  ::GetClientRect(w.Hwnd(), &client);
  EXPECT_EQ(client.right, 366 * static_cast<int>(w.Dpi()) / 96);
  EXPECT_EQ(client.bottom, 236 * static_cast<int>(w.Dpi()) / 96);
  const LONG_PTR style = ::GetWindowLongPtrW(w.Hwnd(), GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << "fixed size, no maximise button";
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(::GetMenu(w.Hwnd()), nullptr);
  EXPECT_NE(::SendMessageW(w.Hwnd(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(::SendMessageW(w.Hwnd(), WM_GETICON, ICON_SMALL, 0), 0);

  EXPECT_EQ(TextOf(w.CmdRun), u"干  活");
  EXPECT_EQ(TextOf(w.CmdBrowse), u"打开目录");
  EXPECT_EQ(TextOf(w.Frame1), u"转化成的网页采用的编码形式");
  EXPECT_EQ(TextOf(w.Label1), u"荣誉出品");
  EXPECT_EQ(TextOf(w.Check2), u"阅读版式");
  EXPECT_EQ(TextOf(w.LblUrl), window::MakerAddress());
  // The subfolder box's caption breaks over lines, whole, where it is wider
  // than its box.
  {
    const Text shown = TextOf(w.Check1);
    const HDC dc = ::GetDC(w.Check1);
    ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(w.Check1, WM_GETFONT, 0, 0)));
    const auto width = [dc](TextView line) {
      SIZE size{};
      ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(line.data()), static_cast<int>(line.size()), &size);
      return size.cx;
    };
    RECT box{};
    ::GetClientRect(w.Check1, &box);
    Text whole;
    size_t lines = 0;
    for (size_t start = 0; start <= shown.size(); ++lines) {
      const size_t end = std::min(shown.find(kCrLf, start), shown.size());
      const TextView line = TextView(shown).substr(start, end - start);
      EXPECT_LT(width(line), box.right) << Utf8(line);
      whole += line;
      start = end + kCrLf.size();
    }
    EXPECT_EQ(whole, u"转换包括子文件夹下的文件");
    EXPECT_EQ(lines > 1, width(whole) > box.right - ::GetSystemMetrics(SM_CXMENUCHECK));
    ::ReleaseDC(w.Check1, dc);
  }

  // The buttons and labels in bold SimSun (宋体) in GB2312, the rest in the
  // system's Chinese interface face.
  EXPECT_EQ(Text(AsText(FontOf(w.CmdRun).lfFaceName, ::wcslen(FontOf(w.CmdRun).lfFaceName))), u"SimSun");
  EXPECT_EQ(FontOf(w.CmdRun).lfCharSet, GB2312_CHARSET);
  EXPECT_EQ(FontOf(w.CmdRun).lfWeight, FW_BOLD);
  EXPECT_EQ(FontOf(w.lblMsg).lfWeight, FW_BOLD);
  EXPECT_EQ(FontOf(w.TxtPath).lfWeight, FW_NORMAL);
  EXPECT_TRUE(FontOf(w.LblUrl).lfUnderline);
  EXPECT_EQ(FontOf(w.CmdRun).lfHeight, -::MulDiv(9, static_cast<int>(w.Dpi()), 72));

  // The logo and the link tell what they open, the reading layout box what it does.
  EXPECT_EQ(::SendMessageW(w.Tips, TTM_GETTOOLCOUNT, 0, 0), 3);
  for (const auto& [control, tip] : {std::pair{w.ImgLogo, TextView(u"欢迎访问！")},
                                     {w.LblUrl, u"在线帮助！"},
                                     {w.Check2, u"网页加上目录、上下章链接和适合手机阅读的版式"}}) {
    wchar_t shown[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = w.Hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = shown;
    ::SendMessageW(w.Tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Text(AsText(shown, ::wcslen(shown))), tip);
  }
}

// Every control where the layout puts it, at 96 dots per inch and after
// moving to monitors at 150% and 200%: the labels that size themselves to
// their text only start there. (Wine scales no title bar for a monitor it
// does not have, so the window's outer size is not checked here.)
TEST(Win32Window, ControlsInPlace) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  ASSERT_NE(w.Hwnd(), nullptr);
  w.Show(SW_SHOWNOACTIVATE);
  for (const UINT dpi : {96u, 144u, 192u, 96u}) {
    RECT suggested{};
    ::GetWindowRect(w.Hwnd(), &suggested);
    ::SendMessageW(w.Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(w.Dpi(), dpi);
    RECT client{};
    ::GetClientRect(w.Hwnd(), &client);
    EXPECT_EQ(client.right, TwipsToPixels(window::kClientArea.width, static_cast<int>(dpi))) << dpi;
    for (const window::Control& c : window::kControls) {
      const HWND control = w.ControlNamed(c.name);
      ASSERT_NE(control, nullptr) << c.name;
      const RECT expected = ExpectedPlace(c, static_cast<int>(dpi));
      const RECT shown = PlaceOf(w, control);
      EXPECT_EQ(shown.left, expected.left) << c.name << " at " << dpi;
      EXPECT_EQ(shown.top, expected.top) << c.name << " at " << dpi;
      if (control == w.lblMsg || control == w.LblUrl) {
        EXPECT_LE(shown.right, client.right) << c.name << " at " << dpi;
      } else {
        EXPECT_EQ(shown.right, expected.right) << c.name << " at " << dpi;
        EXPECT_EQ(shown.bottom, expected.bottom) << c.name << " at " << dpi;
      }
    }
    EXPECT_EQ(FontOf(w.CmdRun).lfHeight, -::MulDiv(9, static_cast<int>(dpi), 72));
    // The reading layout box's caption fits its box, beside the check mark.
    const HDC dc = ::GetDC(w.Check2);
    ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(w.Check2, WM_GETFONT, 0, 0)));
    SIZE caption{};
    ::GetTextExtentPoint32W(dc, L"阅读版式", 4, &caption);
    ::ReleaseDC(w.Check2, dc);
    RECT box{};
    ::GetClientRect(w.Check2, &box);
    EXPECT_LT(
        caption.cx + ::GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + ::MulDiv(4, static_cast<int>(dpi), 96),
        box.right)
        << dpi;
    EXPECT_LE(caption.cy, box.bottom) << dpi;
  }
}

// The keyboard's order: Run, the picker button, the folder box, Stop, the
// subfolder box, the reading layout box, then the option group, UTF-8
// before GB2312; nothing else takes the focus.
TEST(Win32Window, FocusOrder) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  ASSERT_NE(w.Hwnd(), nullptr);
  std::vector<HWND> order;
  std::vector<HWND> stops;
  for (HWND child = ::GetWindow(w.Hwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    order.push_back(child);
    if ((::GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0) stops.push_back(child);
  }
  ASSERT_GE(order.size(), 8u);
  EXPECT_EQ(std::vector<HWND>(order.begin(), order.begin() + 8),
            (std::vector<HWND>{w.CmdRun, w.CmdBrowse, w.TxtPath, w.CmdStop, w.Check1, w.Check2, w.Option2,
                               w.Option1}));
  // The option group is one stop, at its chosen option; the arrow keys move
  // within it. Choosing one option clears the other.
  EXPECT_EQ(stops,
            (std::vector<HWND>{w.CmdRun, w.CmdBrowse, w.TxtPath, w.CmdStop, w.Check1, w.Check2, w.Option1}));
  EXPECT_NE(::GetWindowLongPtrW(w.Option2, GWL_STYLE) & WS_GROUP, 0);
  EXPECT_NE(::GetWindowLongPtrW(w.Frame1, GWL_STYLE) & WS_GROUP, 0);
  Click(w.Option2);
  EXPECT_TRUE(Checked(w.Option2));
  EXPECT_FALSE(Checked(w.Option1));
}

TEST(Win32Window, RunWritesPagesAndResets) {
  RunFixture f({{"a.txt", "\xC4\xE3\xBA\xC3\r\nsecond line"},
                {"b.gif", std::string("GIF89a\x02\x00\x03\x00\x80\x00\x00", 13)},
                {"c.doc", "not converted"}});
  auto& [dir, dialogs, w] = f;
  std::vector<Text> statuses;
  w.onStatus = [&statuses](const Text& text) { statuses.push_back(text); };

  Click(w.CmdRun);

  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_TRUE(dir.Exists("b.html"));
  EXPECT_FALSE(dir.Exists("c.html"));
  EXPECT_NE(dir.Read("a.html").find("\xC4\xE3\xBA\xC3\r\n<br />second line"), std::string::npos);
  EXPECT_EQ(TextOf(w.lblMsg), kDone);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), u"请等待……");
  EXPECT_TRUE(dialogs.asked.empty());
  ExpectIdle(w);
}

// An existing page is asked about: Yes replaces it, No ends the run there.
TEST(Win32Window, OverwriteQuestion) {
  for (const Answer answer : {Answer::Yes, Answer::No}) {
    RunFixture f({{"a.txt", "new text"}, {"a.html", "an older page"}, {"b.txt", "more"}});
    auto& [dir, dialogs, w] = f;
    dialogs.AnswerNext(answer);

    Click(w.CmdRun);

    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].what, "AskYesNoAll");
    EXPECT_EQ(dialogs.asked[0].text, u"文件 " + dir.TextOf("a.html") + u" 已经存在！是否覆盖？\r\n");
    EXPECT_EQ(dialogs.asked[0].title, kWarning);
    if (answer == Answer::Yes) {
      EXPECT_NE(dir.Read("a.html").find("new text"), std::string::npos);
      EXPECT_TRUE(dir.Exists("b.html"));
      EXPECT_EQ(TextOf(w.lblMsg), kDone);
    } else {
      EXPECT_EQ(dir.Read("a.html"), "an older page");
      EXPECT_FALSE(dir.Exists("b.html"));
      EXPECT_EQ(TextOf(w.lblMsg), u"停下来研究一下！");
    }
    ExpectIdle(w);
  }
}

// "全部是" on the first question: no other question in that run, and every
// page replaced; the next run asks again, and No still ends it.
TEST(Win32Window, OverwriteQuestionYesToAll) {
  RunFixture f({{"a.txt", "first"}, {"a.html", "old"}, {"b.txt", "second"}, {"b.html", "old"},
                {"c.txt", "third"}, {"c.html", "old"}});
  auto& [dir, dialogs, w] = f;
  dialogs.AnswerNext(Answer::YesToAll);
  Click(w.CmdRun);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].what, "AskYesNoAll");
  for (const char* page : {"a.html", "b.html", "c.html"}) EXPECT_NE(dir.Read(page), "old") << page;
  EXPECT_EQ(TextOf(w.lblMsg), kDone);

  dir.Write("b.html", "old");
  dialogs.asked.clear();
  dialogs.AnswerNext(Answer::No);
  Click(w.CmdRun);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].what, "AskYesNoAll");
  EXPECT_EQ(dir.Read("b.html"), "old");
  EXPECT_EQ(TextOf(w.lblMsg), u"停下来研究一下！");
  ExpectIdle(w);
}

// The real question before a page is replaced, on the screen: its buttons in
// their order, Yes the default, Escape does nothing, and each button's key
// answers. A timer of the test's thread, run by the box's own message loop,
// plays the user.
struct BoxPlay {
  std::vector<std::vector<UINT>> keys;  // characters (or VK_ESCAPE, VK_RETURN) to send, a tick apart
  size_t step = 0;
  std::vector<Text> buttons;  // as found on the box
  Text title;
};
BoxPlay* g_play = nullptr;

HWND OpenTaskDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM out) {
        wchar_t name[16] = {};
        ::GetClassNameW(hwnd, name, 16);
        if (std::wcscmp(name, L"#32770") != 0 || !::IsWindowVisible(hwnd)) return TRUE;
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

VOID CALLBACK PlayTick(HWND, UINT, UINT_PTR, DWORD) {
  const HWND box = OpenTaskDialog();
  if (box == nullptr || g_play->step >= g_play->keys.size() * 2) return;
  if (g_play->step == 0) {
    g_play->title = TextOf(box);
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM) {
          wchar_t name[16] = {};
          ::GetClassNameW(child, name, 16);
          if (std::wcscmp(name, L"Button") == 0 && ::IsWindowVisible(child))
            g_play->buttons.push_back(TextOf(child));
          return TRUE;
        },
        0);
  }
  // Every other tick, so that the box has handled the keys before.
  if (g_play->step++ % 2 != 0) return;
  const HWND focus = ::GetFocus() != nullptr ? ::GetFocus() : box;
  for (const UINT key : g_play->keys[g_play->step / 2]) {
    if (key == VK_ESCAPE || key == VK_RETURN) {
      ::PostMessageW(focus, WM_KEYDOWN, key, 1);
      ::PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    } else {
      ::PostMessageW(focus, WM_CHAR, key, 1);
    }
  }
}

TEST(Win32Window, ReplaceQuestionOnTheScreen) {
  RunFixture f({});
  SystemDialogs system;
  const auto answer = [&](std::vector<std::vector<UINT>> keys) {
    BoxPlay play;
    play.keys = std::move(keys);
    g_play = &play;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, PlayTick);
    const Answer a = system.AskYesNoAll(f.w.Hwnd(), u"文件 a.html 已经存在！是否覆盖？\r\n", Text(kWarning));
    ::KillTimer(nullptr, timer);
    g_play = nullptr;
    EXPECT_EQ(play.title, kWarning);
    EXPECT_EQ(play.buttons, (std::vector<Text>{u"是(&Y)", u"全部是(&A)", u"否(&N)"}));
    return a;
  };
  // Escape leaves the box open; Enter presses the default button.
  EXPECT_EQ(answer({{VK_ESCAPE}, {VK_RETURN}}), Answer::Yes);
  EXPECT_EQ(answer({{'a'}}), Answer::YesToAll);
  EXPECT_EQ(answer({{'n'}}), Answer::No);
}

TEST(Win32Window, NothingToConvert) {
  RunFixture f({{"c.doc", "not converted"}});
  auto& [dir, dialogs, w] = f;
  Click(w.CmdRun);
  EXPECT_EQ(TextOf(w.lblMsg), u"没有找到可转换的文本和图片文件！");
  EXPECT_TRUE(dialogs.asked.empty());
  ExpectIdle(w);
}

// A folder box naming no folder: the run reports it in a warning and ends.
TEST(Win32Window, MissingFolder) {
  RunFixture f({});
  auto& [dir, dialogs, w] = f;
  const Text gone = dir.TextOf("gone");
  SetText(w.TxtPath, gone);

  Click(w.CmdRun);

  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].what, "ShowMessage");
  EXPECT_EQ(Utf8(dialogs.asked[0].text), Utf8(u"找不到文件！\r\n" + gone));
  EXPECT_EQ(dialogs.asked[0].title, kWarning);
  EXPECT_TRUE(dialogs.asked[0].kind == MessageKind::Warning);
  EXPECT_TRUE(TextOf(w.lblMsg).empty());
  ExpectIdle(w);
}

TEST(Win32Window, StopDuringLongText) {
  RunFixture f({{"long.txt", LongText(200000)}});
  auto& [dir, dialogs, w] = f;
  Text statusWhileAsked;
  bool stopSet = false;
  dialogs.onAsk = [&](const test::Asked&) {
    statusWhileAsked = TextOf(w.lblMsg);
    stopSet = w.State().bStop == kTrue;
  };
  OnStatus(w, u"总文件数", [&w] {
    EXPECT_TRUE(::IsWindowEnabled(w.CmdStop));
    PostClick(w.CmdStop);
  });

  Click(w.CmdRun);

  EXPECT_FALSE(dir.Exists("long.html"));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].what, "ShowMessage");
  EXPECT_EQ(dialogs.asked[0].text, kStopped);
  EXPECT_EQ(dialogs.asked[0].title, kWarning);
  EXPECT_TRUE(dialogs.asked[0].kind == MessageKind::Warning);
  EXPECT_TRUE(stopSet) << "bStop is set before the box opens";
  EXPECT_EQ(statusWhileAsked, u"总文件数 1 正在转换第 1 文件");
  EXPECT_EQ(TextOf(w.lblMsg), kStopped);
  ExpectIdle(w);
}

TEST(Win32Window, CloseDuringRunAnsweredNo) {
  RunFixture f({{"long.txt", LongText(20000)}});
  auto& [dir, dialogs, w] = f;
  dialogs.AnswerNext(Answer::No);
  OnStatus(w, u"总文件数", [&w] { ::PostMessageW(w.Hwnd(), WM_CLOSE, 0, 0); });

  Click(w.CmdRun);

  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].what, "AskYesNo");
  EXPECT_EQ(dialogs.asked[0].text, u"转换没有完成！\r\n停止转换并退出程序吗？");
  EXPECT_EQ(dialogs.asked[0].title, kWarning);
  EXPECT_TRUE(::IsWindow(w.Hwnd()));
  EXPECT_TRUE(dir.Exists("long.html"));
  EXPECT_EQ(TextOf(w.lblMsg), kDone);
}

// Yes ends the process where it stands, so it is watched from outside: this
// program runs itself as the child that answers.
TEST(Win32Window, CloseDuringRunAnsweredYes) {
  TempDir dir;
  dir.Write("long.txt", LongText(20000));
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  const test::ProcessResult child = test::RunProcess(
      ToUtf8(AsText(self.data(), self.size())), {kCloseYesChild, ToUtf8(dir.PathText())}, std::chrono::minutes(2));
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(child.code, 0) << child.err;
  EXPECT_FALSE(dir.Exists("long.html"));
}

TEST(Win32Window, CloseWhenIdleAsksNothing) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  bool closed = false;
  w.onClosed = [&closed] { closed = true; };
  w.Show(SW_SHOWNOACTIVATE);
  ::SendMessageW(w.Hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(w.Hwnd(), nullptr);
  EXPECT_TRUE(dialogs.asked.empty());
}

// The options and the subfolder box stay usable during a run. The charset is
// chosen once per run, the encoding at each write: a page written after the
// switch is UTF-8 and still declares gb2312.
TEST(Win32Window, OptionSwitchedDuringRun) {
  const std::string chinese = "\xD6\xD0\xCE\xC4";  // 中文 in GB2312
  RunFixture f({{"one.txt", chinese}, {"two.txt", chinese}});
  auto& [dir, dialogs, w] = f;
  bool usable = false;
  OnStatus(w, u"总文件数 2 正在转换第 2 文件", [&w, &usable] {
    usable = ::IsWindowEnabled(w.Option1) && ::IsWindowEnabled(w.Option2) && ::IsWindowEnabled(w.Check1);
    PostClick(w.Option2);
  });

  Click(w.CmdRun);

  EXPECT_TRUE(usable);
  EXPECT_EQ(TextOf(w.lblMsg), kDone);
  EXPECT_TRUE(Checked(w.Option2) && !Checked(w.Option1));
  const std::string first = dir.Read("one.html");
  const std::string second = dir.Read("two.html");
  EXPECT_NE(first.find("charset=gb2312"), std::string::npos);
  EXPECT_NE(first.find(chinese), std::string::npos);
  EXPECT_TRUE(second.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(second.find("charset=gb2312"), std::string::npos);
  EXPECT_NE(second.find("\xE4\xB8\xAD\xE6\x96\x87"), std::string::npos);  // 中文 in UTF-8
}

// The reading layout box is read as the run starts: unticked during the
// run, the rest of it is still written in the reading layout, and the next
// run in the usual one.
TEST(Win32Window, ReaderBoxReadAtRunStart) {
  RunFixture f({{"1.txt", "first"}, {"2.txt", "second"}});
  auto& [dir, dialogs, w] = f;
  const auto reader = [&dir](const char* page) {
    return dir.Read(page).find("name=\"viewport\"") != std::string::npos;
  };
  Click(w.Check2);
  ASSERT_TRUE(Checked(w.Check2));
  OnStatus(w, u"总文件数 2 正在转换第 2 文件", [&w] { PostClick(w.Check2); });

  Click(w.CmdRun);

  EXPECT_EQ(TextOf(w.lblMsg), kDone);
  EXPECT_FALSE(Checked(w.Check2));
  EXPECT_TRUE(reader("1.html") && reader("2.html") && reader("index.html"));
  EXPECT_NE(dir.Read("1.html").find("href=\"2.html\""), std::string::npos);

  Click(w.CmdRun);

  EXPECT_EQ(TextOf(w.lblMsg), kDone);
  EXPECT_FALSE(reader("1.html") || reader("2.html"));
}

// A screen reader calls the reading layout box by its caption and hears
// what it does.
TEST(Win32Window, ReaderBoxAccessibleName) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  ASSERT_NE(w.Hwnd(), nullptr);
  IAccessible* accessible = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(w.Check2, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&accessible)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const auto text = [](BSTR b) {
    const Text t = b != nullptr ? Text(AsText(b, ::SysStringLen(b))) : Text();
    ::SysFreeString(b);
    return t;
  };
  BSTR name = nullptr;
  EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
  EXPECT_EQ(Utf8(text(name)), Utf8(u"阅读版式"));
  accessible->Release();
}

// The picker opens on the desktop with the window's title; cancelling it
// leaves the folder box as it was, text typed by hand included.
TEST(Win32Window, FolderPicker) {
  ScriptedDialogs dialogs;
  FrmQuillmere w(dialogs);
  SetText(w.TxtPath, u"typed by hand");

  dialogs.PickNext(std::nullopt);
  Click(w.CmdBrowse);
  EXPECT_EQ(TextOf(w.TxtPath), u"typed by hand");

  dialogs.PickNext(u"C:\\chosen\\folder");
  Click(w.CmdBrowse);
  EXPECT_EQ(TextOf(w.TxtPath), u"C:\\chosen\\folder");

  ASSERT_EQ(dialogs.asked.size(), 2u);
  for (const auto& asked : dialogs.asked) {
    EXPECT_EQ(asked.what, "PickFolder");
    EXPECT_EQ(asked.title, u"选择文件目录");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::wstring(AsWide(asked.text)))))
        << Utf8(asked.text);
  }
}

// The link opens the help page and the logo the maker's site, also while a
// run goes on; the run is not disturbed.
TEST(Win32Window, LinkAndLogoDuringRun) {
  RunFixture f({{"long.txt", LongText(20000)}});
  auto& [dir, dialogs, w] = f;
  OnStatus(w, u"总文件数", [&w] {
    PostMouseClick(w.LblUrl);
    PostMouseClick(w.ImgLogo);
  });

  Click(w.CmdRun);

  EXPECT_EQ(dialogs.opened,
            (std::vector<Text>{u"http://www.example.com/thread-8103-1-1.html", u"http://www.example.com"}));
  EXPECT_TRUE(dir.Exists("long.html"));
  EXPECT_EQ(TextOf(w.lblMsg), kDone);
}

// A folder dropped from Explorer goes into the folder box; a file, two
// folders or a drop during a run leave it as it is.
TEST(Win32Window, DropFolder) {
  RunFixture f({{"long.txt", LongText(20000)}});
  auto& [dir, dialogs, w] = f;
  EXPECT_NE(::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  const Text folder = dir.PathText();

  SetText(w.TxtPath, u"unchanged");
  Drop(w, {folder + u"\\"});
  EXPECT_EQ(TextOf(w.TxtPath), folder);

  SetText(w.TxtPath, u"unchanged");
  Drop(w, {dir.TextOf("long.txt")});
  Drop(w, {folder, folder});
  EXPECT_EQ(TextOf(w.TxtPath), u"unchanged");

  SetText(w.TxtPath, folder);
  TempDir other;
  OnStatus(w, u"总文件数", [&] { Drop(w, {other.PathText()}); });
  Click(w.CmdRun);
  EXPECT_EQ(TextOf(w.TxtPath), folder);
  EXPECT_EQ(TextOf(w.lblMsg), kDone);
}

// A picture of `width` × `height` pixels, as 32-bit colours, made by `draw`
// into a bitmap of its own.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

template <class Draw>
Picture PictureOf(int width, int height, Draw draw) {
  Picture picture{width, height,
                  std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HDC screen = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return picture;
  const HGDIOBJ former = ::SelectObject(memory, bitmap);
  draw(memory);
  ::GdiFlush();
  std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(uint32_t));
  ::SelectObject(memory, former);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return picture;
}

// The columns of a picture that hold ink ('#') or only background ('.'):
// enough to see which characters are missing.
std::string Columns(const Picture& p) {
  std::string columns;
  for (int x = 0; x < p.width; ++x) {
    bool ink = false;
    for (int y = 0; y < p.height && !ink; ++y) {
      const uint32_t c = p.pixels[static_cast<size_t>(y * p.width + x)];
      ink = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 0x80;
    }
    columns += ink ? '#' : '.';
  }
  return columns;
}

// The status line as the screen shows it while the system's own question
// box (MessageBoxW) is open, and the same text as a fresh label of the same
// font and size draws it. Only a real box runs the modal loop in which the
// window is painted as a user sees it; so the box is closed (No) from a
// timer that its loop runs, once it has been drawn, and the status line is
// copied there from the window's device context, as it stands, not drawn
// anew.
struct StatusWhileAsked {
  Text text;
  Picture shown;
  Picture drawn;
};

struct Watch {
  HWND window = nullptr;
  HWND label = nullptr;
  int ticks = 0;
  std::optional<StatusWhileAsked> seen;
};
Watch* g_watch = nullptr;

VOID CALLBACK OnAskedTick(HWND, UINT, UINT_PTR, DWORD) {
  Watch& watch = *g_watch;
  const HWND box = ::GetLastActivePopup(watch.window);
  // A few ticks: the paints that were due when the box opened come first.
  if (box == watch.window || !::IsWindowVisible(box) || ++watch.ticks < 3) return;
  if (!watch.seen) {
    RECT place{};
    ::GetWindowRect(watch.label, &place);
    ::MapWindowPoints(HWND_DESKTOP, watch.window, reinterpret_cast<POINT*>(&place), 2);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    StatusWhileAsked seen{TextOf(watch.label), {}, {}};
    seen.shown = PictureOf(width, height, [&](HDC memory) {
      const HDC dc = ::GetDC(watch.window);
      ::BitBlt(memory, 0, 0, width, height, dc, place.left, place.top, SRCCOPY);
      ::ReleaseDC(watch.window, dc);
    });
    const HWND fresh =
        ::CreateWindowExW(0, WC_STATICW, AsWide(seen.text), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, width,
                          height, watch.window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(fresh, WM_SETFONT, ::SendMessageW(watch.label, WM_GETFONT, 0, 0), FALSE);
    seen.drawn = PictureOf(width, height, [&](HDC memory) {
      ::SendMessageW(fresh, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    });
    ::DestroyWindow(fresh);
    watch.seen = std::move(seen);
  }
  ::PostMessageW(box, WM_COMMAND, IDNO, 0);
}

// Runs `ask`, which opens a question box over `w`, and returns the status
// line as it was while the box was open.
std::optional<StatusWhileAsked> StatusWhile(FrmQuillmere& w, const std::function<void()>& ask) {
  Watch watch{w.Hwnd(), w.lblMsg, 0, std::nullopt};
  g_watch = &watch;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnAskedTick);
  ask();
  ::KillTimer(nullptr, timer);
  g_watch = nullptr;
  return std::move(watch.seen);
}

void LayOutAt(FrmQuillmere& w, UINT dpi) {
  RECT suggested{};
  ::GetWindowRect(w.Hwnd(), &suggested);
  ::SendMessageW(w.Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void ExpectWhole(const std::optional<StatusWhileAsked>& seen, TextView text) {
  ASSERT_TRUE(seen.has_value()) << "no question box came up";
  EXPECT_EQ(Utf8(seen->text), Utf8(text));
  ASSERT_GT(seen->shown.width, 0);
  EXPECT_EQ(Columns(seen->shown), Columns(seen->drawn));
  EXPECT_TRUE(seen->shown.pixels == seen->drawn.pixels) << "the status line differs from its text as drawn";
}

// Every character of every status shows, on the status line's first change
// and on later ones, wider or narrower than before, at 100%, 150% and 200%.
TEST(Win32Window, StatusLineWhileAsked) {
  struct Change {
    const char* name;
    std::vector<TextView> before;
    TextView shown;
  };
  const std::vector<Change> changes = {
      {"wider_with_a_space", {u"请等待……"}, u"总文件数 3 正在转换第 1 文件"},
      {"wider_without_a_space", {u"请等待……"}, kStopped},
      {"narrower", {u"请等待……", u"总文件数 3 正在转换第 1 文件"}, kDone},
      {"as_wide", {u"请等待……", u"总文件数 3 正在转换第 1 文件"}, u"总文件数 3 正在转换第 2 文件"},
  };
  for (const UINT dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    {
      // The run's own question, over three texts the first of which has its page.
      SCOPED_TRACE("the run's first question");
      TempDir dir;
      for (const char* name : {"1.txt", "2.txt", "3.txt"}) dir.Write(name, "\xB5\xDA\xD2\xBB\xD0\xD0\r\n");
      dir.Write("1.html", "an older page");
      SystemDialogs dialogs;
      FrmQuillmere w(dialogs, dir.PathText());
      w.Show(SW_SHOWNOACTIVATE);
      LayOutAt(w, dpi);
      ExpectWhole(StatusWhile(w, [&w] { Click(w.CmdRun); }), u"总文件数 3 正在转换第 1 文件");
      EXPECT_EQ(dir.Read("1.html"), "an older page");
    }
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      SystemDialogs dialogs;
      FrmQuillmere w(dialogs);
      w.Show(SW_SHOWNOACTIVATE);
      LayOutAt(w, dpi);
      for (const TextView text : change.before) {
        w.SetStatus(Text(text));
        RunQueuedMessages(w.Hwnd());
      }
      w.SetStatus(Text(change.shown));
      ExpectWhole(StatusWhile(w, [&w] { w.Host().AskYesNo(u"是否覆盖？", Text(kWarning)); }), change.shown);
    }
  }
}

struct CommandLineCase {
  std::string name;
  std::vector<Text> arguments;
  CommandLine::Action action;
  std::optional<Text> folder;
  Text text;  // a part of what is shown
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses) {
  const CommandLineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.folder, c.folder);
  EXPECT_NE(line.text.find(c.text), Text::npos) << Utf8(line.text);
}

Text Here() { return test::TextOfPath(std::filesystem::current_path()); }

std::vector<CommandLineCase> CommandLineCases() {
  using Action = CommandLine::Action;
  static const TempDir folder;
  const Text path = folder.PathText();
  Text forward = path;
  std::replace(forward.begin(), forward.end(), u'\\', u'/');
  return {
      {"no_folder", {}, Action::kOpen, std::nullopt, u""},
      {"an_existing_folder_in_full", {path + u"\\"}, Action::kOpen, path, u""},
      {"with_slashes", {forward + u"/"}, Action::kOpen, path, u""},
      {"a_relative_folder_made_whole", {u"."}, Action::kOpen, window::FolderBoxText(Here()), u""},
      // Explorer's "C:\notes\" arrives as `C:\notes"`.
      {"a_quote_for_the_closing_separator", {path + u"\""}, Action::kOpen, path, u""},
      {"a_missing_folder_as_given", {u"D:\\no\\such"}, Action::kOpen, u"D:\\no\\such", u""},
      {"a_folder_after_dashes", {u"--", u"-x"}, Action::kOpen, u"-x", u""},
      {"help", {u"--help"}, Action::kHelp, std::nullopt, u"主页：http://www.example.com"},
      {"help_the_windows_way", {u"/?"}, Action::kHelp, std::nullopt, u"[文件夹]"},
      {"version", {u"-v"}, Action::kVersion, std::nullopt, u"quillmere " + FromUtf8(QUILL_VERSION)},
      {"two_folders", {u"a", u"b"}, Action::kError, std::nullopt, u"多余的参数：b"},
      {"unknown_option", {u"--bogus"}, Action::kError, std::nullopt, u"未知的选项：--bogus"},
  };
}

INSTANTIATE_TEST_SUITE_P(Win32Window, CommandLineTest, testing::ValuesIn(CommandLineCases()),
                         [](const testing::TestParamInfo<CommandLineCase>& row) { return row.param.name; });

// The program's resources, as the build makes them: the icon in every size
// Windows asks for, drawn from the Linux icons' picture, and the version
// with its Chinese names (the resource script is read as UTF-8).
TEST(Win32Window, IconAndVersion) {
  const HMODULE self = ::GetModuleHandleW(nullptr);
  const HRSRC group = ::FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  const auto* directory = static_cast<const BYTE*>(::LockResource(::LoadResource(self, group)));
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE width = directory[6 + 14 * i];  // 0 stands for 256
    sizes.push_back(width == 0 ? 256 : width);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));

  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::vector<char> version(::GetFileVersionInfoSizeW(path, nullptr));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(path, 0, static_cast<DWORD>(version.size()), version.data()));
  const auto value = [&version](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    if (!::VerQueryValueW(version.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) return Text();
    return Text(AsText(text, ::wcslen(text)));
  };
  EXPECT_EQ(value(L"ProductName"), u"Quillmere 文本图片转网页");
  EXPECT_EQ(value(L"ProductVersion"), FromUtf8(QUILL_VERSION));
  EXPECT_NE(value(L"LegalCopyright").find(u"GPL-3.0-or-later"), Text::npos);
}

// A folder from the command line is in the folder box when the window opens.
TEST(Win32Window, FolderFromCommandLine) {
  TempDir dir;
  ScriptedDialogs dialogs;
  const CommandLine line = ParseCommandLine({dir.PathText() + u"\\"});
  FrmQuillmere w(dialogs, line.folder);
  EXPECT_EQ(TextOf(w.TxtPath), dir.PathText());
}

}  // namespace
}  // namespace quill::win32

int main(int argc, char** argv) {
  // The folder picker and the accessibility annotations are COM objects.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The child's folder comes from the command line as the system keeps it,
  // in UTF-16: argv holds it in the ANSI code page.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (count == 3 && quill::Text(quill::AsText(wide[1], ::wcslen(wide[1]))) == u"--close-yes-child") {
    return quill::win32::CloseYesChild(quill::Text(quill::AsText(wide[2], ::wcslen(wide[2]))));
  }
  ::LocalFree(wide);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
