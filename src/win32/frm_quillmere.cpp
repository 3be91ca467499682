#include "win32/frm_quillmere.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "platform/int16.h"
#include "platform/windows/wide_path.h"
#include "run/messages.h"
#include "run/run.h"
#include "win32/com_ptr.h"

namespace quill::win32 {

using window::Control;
using window::kControls;
using window::TwipsToPixels;

namespace {

constexpr wchar_t kClassName[] = L"Quillmere.FrmQuillmere";
// Command numbers of the controls: 100 and on, in the layout's order, clear
// of IDOK and IDCANCEL, which the keyboard's Enter and Esc send.
constexpr int kFirstId = 100;

std::wstring Wide(TextView text) { return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size()); }

int IdOf(const char* name) {
  return kFirstId + static_cast<int>(&window::ControlNamed(name) - kControls.data());
}

bool Checked(HWND control) { return ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RegisterClassOnce(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedure;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kClassName;
    return ::RegisterClassExW(&c) != 0;
  }();
  (void)registered;
}

// The folder that holds the program.
Text ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t sep = path.find_last_of(L'\\');
  // "C:\quillmere.exe" lies in "C:\", whose separator stays.
  return Text(AsText(path.data(), sep == std::wstring::npos ? 0 : sep + 1));
}

// Where the folder picker opens: the desktop, as the shell shows it first.
Text DesktopFolder() {
  PWSTR path = nullptr;
  if (FAILED(::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) return {};
  Text desktop(AsText(path, ::wcslen(path)));
  ::CoTaskMemFree(path);
  return desktop;
}

}  // namespace

// --- WindowHost ---

void WindowHost::SetStatus(const Text& text) { window_.SetStatus(text); }

void WindowHost::LockControls() {
  gate_.Arm();
  window_.LockControls();
}

void WindowHost::SetStopEnabled(bool on) { ::EnableWindow(window_.CmdStop, on ? TRUE : FALSE); }

void WindowHost::ResetControls() { window_.ResetControls(); }

Answer WindowHost::AskYesNo(const Text& prompt, const Text& title) {
  return window_.dialogs_.AskYesNo(window_.hwnd_, prompt, title);
}

Answer WindowHost::AskYesNoAll(const Text& prompt, const Text& title) {
  return window_.dialogs_.AskYesNoAll(window_.hwnd_, prompt, title);
}

void WindowHost::ShowMessage(const Text& text, MessageKind kind, const Text& title) {
  window_.dialogs_.ShowMessage(window_.hwnd_, text, kind, title);
}

void WindowHost::PumpEvents() {
  if (!gate_.Due([] { return window::PumpGate::Clock::now(); })) return;
  RunQueuedMessages(window_.hwnd_);
  gate_.Ran(window::PumpGate::Clock::now());
}

void WindowHost::Beep() { ::MessageBeep(MB_OK); }

Text WindowHost::FolderText() { return window::RunFolder(FrmQuillmere::TextOf(window_.TxtPath)); }

bool WindowHost::IncludeSubfolders() { return Checked(window_.Check1); }

bool WindowHost::Gb2312Chosen() { return Checked(window_.Option1); }

bool WindowHost::Utf8Chosen() { return Checked(window_.Option2); }

void RunQueuedMessages(HWND window) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (window == nullptr || !::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

// --- FrmQuillmere ---

FrmQuillmere::FrmQuillmere(Dialogs& dialogs, const std::optional<Text>& folder) : dialogs_(dialogs), host_(*this) {
  RegisterClassOnce(&FrmQuillmere::Procedure);
  ::CreateWindowExW(kWindowExStyle, kClassName, Wide(window::kCaption).c_str(), kWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  // Without a window (no display to show it on) there is nothing to build.
  if (hwnd_ == nullptr) return;
  face_ = ChineseUiFace();
  logo_ = LoadLogo();
  BuildControls();
  LayOut(::GetDpiForWindow(hwnd_));
  DescribeControls();
  Load(folder);
  ::DragAcceptFiles(hwnd_, TRUE);
}

FrmQuillmere::~FrmQuillmere() {
  if (hwnd_ != nullptr) {
    onClosed = nullptr;
    ::DestroyWindow(hwnd_);
  }
  for (HICON icon : {bigIcon_, smallIcon_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
  if (logo_ != nullptr) ::DeleteObject(logo_);
}

LRESULT CALLBACK FrmQuillmere::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FrmQuillmere*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FrmQuillmere*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT FrmQuillmere::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY: {
      ComPtr<IAccPropServices> props;
      if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                       props.Out()))) {
        MSAAPROPID ids[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
        for (const Control& c : kControls) props->ClearHwndProps(ControlNamed(c.name), OBJID_CLIENT, CHILDID_SELF, ids, 2);
      }
      return 0;
    }
    case WM_NCDESTROY: {
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      if (onClosed) onClosed();
      return 0;
    }
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      // The logo and the link point with the hand, as links do.
      if (reinterpret_cast<HWND>(wParam) == LblUrl || reinterpret_cast<HWND>(wParam) == ImgLogo) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem != ImgLogo) break;
      DrawLogo(item);
      return TRUE;
    }
    case WM_ACTIVATE:
      // The focus comes back to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        focus_ = ::GetFocus();
      } else if (focus_ != nullptr && ::IsWindowEnabled(focus_)) {
        ::SetFocus(focus_);
        return 0;
      }
      break;
    case WM_GETDPISCALEDSIZE: {
      // Moved to a monitor of another scale: the client area stays 5490 × 3540 twips.
      const UINT dpi = static_cast<UINT>(wParam);
      *reinterpret_cast<SIZE*>(lParam) = WindowSizeFor(
          {TwipsToPixels(window::kClientArea.width, static_cast<int>(dpi)),
           TwipsToPixels(window::kClientArea.height, static_cast<int>(dpi))},
          dpi);
      return TRUE;
    }
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      LayOut(LOWORD(wParam));
      ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default: break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void FrmQuillmere::BuildControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const auto make = [&](const char* name, const wchar_t* kind, DWORD style, DWORD exStyle = 0) {
    const std::wstring caption = Wide(window::ControlNamed(name).caption);
    return ::CreateWindowExW(exStyle, kind, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(name))), instance, nullptr);
  };
  // Made in the keyboard's order (Run, the picker button, the folder box,
  // Stop, the subfolder box, the reading layout box, then the option group,
  // UTF-8 before GB2312),
  // followed by what takes no focus. The frame lies below its options, so
  // it draws around them, not over them.
  CmdRun = make("CmdRun", WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON);
  CmdBrowse = make("CmdBrowse", WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON);
  TxtPath = make("TxtPath", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  CmdStop = make("CmdStop", WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED);
  Check1 = make("Check1", WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE);
  Check2 = make("Check2", WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX);
  Option2 = make("Option2", WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON);
  Option1 = make("Option1", WC_BUTTONW, BS_AUTORADIOBUTTON);
  Frame1 = make("Frame1", WC_BUTTONW, WS_GROUP | WS_CLIPSIBLINGS | BS_GROUPBOX);
  ImgLogo = make("ImgLogo", WC_STATICW, SS_OWNERDRAW | SS_NOTIFY | WS_BORDER);
  lblMsg = make("lblMsg", WC_STATICW, SS_LEFT | SS_NOPREFIX);
  LblUrl = make("LblUrl", WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_NOTIFY);
  ::SetWindowTextW(LblUrl, Wide(window::MakerAddress()).c_str());
  Label1 = make("Label1", WC_STATICW, SS_LEFT | SS_NOPREFIX);
  focus_ = CmdRun;

  Tips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance,
                           nullptr);
  for (const Control& c : kControls) {
    if (c.tooltip.empty()) continue;
    std::wstring tip = Wide(c.tooltip);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(ControlNamed(c.name));
    tool.lpszText = tip.data();  // copied by the tooltip control
    ::SendMessageW(Tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// What a screen reader says of each control, through the system's
// accessibility annotations. The captions would do for most, but the folder
// box and the logo have none, the Run button's has a gap between its
// characters and the subfolder box's breaks over lines. The status line is
// read as what it shows. Without the annotation service nothing is added.
void FrmQuillmere::DescribeControls() {
  ComPtr<IAccPropServices> props;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                props.Out()))) {
    return;
  }
  const auto annotate = [&props](HWND control, const MSAAPROPID& property, TextView text) {
    if (text.empty()) return;
    props->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, property, Wide(text).c_str());
  };
  for (const Control& c : kControls) {
    annotate(ControlNamed(c.name), PROPID_ACC_NAME, !c.accessibleName.empty() ? c.accessibleName : c.caption);
    annotate(ControlNamed(c.name), PROPID_ACC_DESCRIPTION, c.description);
  }
  annotate(LblUrl, PROPID_ACC_NAME, window::MakerAddress());
}

void FrmQuillmere::Load(const std::optional<Text>& folder) {
  const Text text = folder ? *folder : window::FolderBoxText(ProgramFolder());
  ::SetWindowTextW(TxtPath, AsWide(text));
  state_.bStop = kTrue;
  ::SendMessageW(Option1, BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(Check1, BM_SETCHECK, BST_CHECKED, 0);
  // The window keeps no settings: every start is in the usual layout.
  ::SendMessageW(Check2, BM_SETCHECK, BST_UNCHECKED, 0);
}

RECT FrmQuillmere::PixelRect(const char* name) const {
  const Control& c = window::ControlNamed(name);
  int left = c.left;
  int top = c.top;
  // The options are placed within their frame.
  if (c.name == std::string_view("Option1") || c.name == std::string_view("Option2")) {
    left += window::ControlNamed("Frame1").left;
    top += window::ControlNamed("Frame1").top;
  }
  const int dpi = static_cast<int>(dpi_);
  const int x = TwipsToPixels(left, dpi);
  const int y = TwipsToPixels(top, dpi);
  return {x, y, x + TwipsToPixels(c.width, dpi), y + TwipsToPixels(c.height, dpi)};
}

void FrmQuillmere::LayOut(UINT dpi) {
  dpi_ = dpi;
  auto fonts = std::make_unique<Fonts>(face_, dpi);
  for (const Control& c : kControls) {
    const HWND control = ControlNamed(c.name);
    const RECT r = PixelRect(c.name);
    ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = fonts->plain;
    if (control == CmdBrowse || control == CmdRun || control == CmdStop || control == lblMsg || control == Label1) {
      font = fonts->bold;
    } else if (control == LblUrl) {
      font = fonts->link;
    }
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  fonts_ = std::move(fonts);  // the former fonts go once no control uses them
  FitLabel(lblMsg, TextOf(lblMsg));
  FitLabel(LblUrl, TextOf(LblUrl));
  WrapCheck1();
  const SIZE size = WindowSizeFor({TwipsToPixels(window::kClientArea.width, static_cast<int>(dpi)),
                                   TwipsToPixels(window::kClientArea.height, static_cast<int>(dpi))},
                                  dpi);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetIcons();
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// A label sizes itself to its text (the one it shows, or is about to), from
// where the layout puts it: a long status widens the status line to the right.
void FrmQuillmere::FitLabel(HWND label, const Text& text) {
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  const SIZE size = TextSize(label, font, std::wstring(AsWide(text), text.size()));
  ::SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The subfolder box's caption breaks between characters onto the lines its
// box has room for, as the Chinese caption has no spaces to break at.
void FrmQuillmere::WrapCheck1() {
  const HFONT font = fonts_->plain;
  RECT box{};
  ::GetClientRect(Check1, &box);
  const int indicator = ::GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi_) + ::MulDiv(4, static_cast<int>(dpi_), 96);
  const auto width = [this, font](TextView line) {
    return static_cast<int>(TextSize(Check1, font, Wide(line)).cx);
  };
  const Text caption(window::ControlNamed("Check1").caption);
  const Text wrapped = window::WrapCaption(caption, box.right - indicator - 2, width, kCrLf);
  ::SetWindowTextW(Check1, AsWide(wrapped));
}

void FrmQuillmere::SetIcons() {
  const HICON big = LoadProgramIcon(::GetSystemMetricsForDpi(SM_CXICON, dpi_));
  const HICON small = LoadProgramIcon(::GetSystemMetricsForDpi(SM_CXSMICON, dpi_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  for (HICON icon : {bigIcon_, smallIcon_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
  bigIcon_ = big;
  smallIcon_ = small;
}

void FrmQuillmere::Show(int how) {
  if (!shownOnce_) {
    shownOnce_ = true;
    // Centred on the monitor it opens on, within the room the task bar leaves.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT r{};
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
        ::GetWindowRect(hwnd_, &r)) {
      const RECT& work = monitor.rcWork;
      const LONG width = r.right - r.left;
      const LONG height = r.bottom - r.top;
      ::SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  ::ShowWindow(hwnd_, how);
  ::UpdateWindow(hwnd_);
  ::SetFocus(CmdRun);
}

Text FrmQuillmere::TextOf(HWND control) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Text(AsText(text.data(), text.size()));
}

HWND FrmQuillmere::ControlNamed(const char* name) const {
  const Control& c = window::ControlNamed(name);
  return &c == &window::kClientArea ? nullptr : ::GetDlgItem(hwnd_, IdOf(name));
}

// The status line takes the new text's size before the text, and is then
// drawn whole. A static control may paint its new text inside WM_SETTEXT, at
// the size it has then: at a narrower one, its word wrapping moved the end of
// the text onto a second line out of sight, and the resize kept that picture
// and repainted only the strip it added, so "总文件数 3 正在转换第 1 文件" lost
// its total while the question after it was open. Invalidating the whole
// label has its next paint, from any message loop, draw every character.
void FrmQuillmere::SetStatus(const Text& text) {
  FitLabel(lblMsg, text);
  ::SetWindowTextW(lblMsg, AsWide(text));
  ::InvalidateRect(lblMsg, nullptr, TRUE);
  host_.ArmPump();
  if (onStatus) onStatus(text);
}

void FrmQuillmere::LockControls() {
  ::EnableWindow(CmdRun, FALSE);
  ::EnableWindow(CmdBrowse, FALSE);
  ::EnableWindow(TxtPath, FALSE);
}

void FrmQuillmere::ResetControls() {
  ::EnableWindow(CmdRun, TRUE);
  ::EnableWindow(CmdBrowse, TRUE);
  ::EnableWindow(CmdStop, FALSE);
  ::EnableWindow(TxtPath, TRUE);
  state_.sText.clear();
  state_.sHtml.clear();
}

Text FrmQuillmere::BrowseForFolder(const Text& title) {
  const Text kept = TextOf(TxtPath);
  return window::BrowseResult(dialogs_.PickFolder(hwnd_, window::PickerTitle(title), DesktopFolder()), kept);
}

void FrmQuillmere::OpenAddress(const Text& address) { dialogs_.OpenAddress(hwnd_, address); }

void FrmQuillmere::OnCommand(HWND control, WORD code) {
  // BN_CLICKED and STN_CLICKED are both 0: a click on a button or a label.
  if (code != BN_CLICKED) return;
  if (control == CmdRun) {
    OnRun();
  } else if (control == CmdStop) {
    OnStop();
  } else if (control == CmdBrowse) {
    OnBrowse();
  } else if (control == LblUrl) {
    OpenAddress(window::HelpAddress());
  } else if (control == ImgLogo) {
    OpenAddress(TextOf(LblUrl));
  }
}

void FrmQuillmere::OnRun() {
  if (running_) return;
  running_ = true;
  RunConversion(state_, host_, window::WindowRunOptions(Checked(Check2)));
  running_ = false;
}

void FrmQuillmere::OnStop() { RequestStop(state_, host_); }

void FrmQuillmere::OnBrowse() { ::SetWindowTextW(TxtPath, AsWide(BrowseForFolder(Text(window::kPickerTitle)))); }

void FrmQuillmere::OnClose() {
  if (window::OnCloseRequest(state_.bStop) == window::CloseStep::kClose) {
    ::DestroyWindow(hwnd_);
    return;
  }
  const Answer answer = host_.AskYesNo(Text(msg::kQuitWhileRunning), Text(msg::kWarningTitle));
  if (window::OnCloseAnswer(answer) == window::CloseAnswer::kEndProgram) {
    // The run is nested below this handler: returning would let it go on and
    // write the page it is composing, so the program ends right here.
    std::_Exit(EXIT_SUCCESS);
  }
}

void FrmQuillmere::OnDrop(HDROP drop) {
  std::vector<Text> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.emplace_back(AsText(path.data(), path.size()));
  }
  ::DragFinish(drop);
  if (const std::optional<Text> folder = window::DroppedFolder(paths, !running_)) {
    ::SetWindowTextW(TxtPath, AsWide(*folder));
  }
}

// The labels, the check box, the options and the frame draw on the window's
// own background; the link is navy and the credit black.
LRESULT FrmQuillmere::OnColour(HDC dc, HWND control) {
  if (control == TxtPath) return ::DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(control));
  ::SetBkMode(dc, TRANSPARENT);
  COLORREF colour = ::GetSysColor(COLOR_WINDOWTEXT);
  if (control == LblUrl) colour = RGB(0, 0, 128);
  if (control == Label1) colour = RGB(0, 0, 0);
  ::SetTextColor(dc, colour);
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

// The logo at its own size, scaled with the monitor, in the top left corner
// of its bordered box.
void FrmQuillmere::DrawLogo(const DRAWITEMSTRUCT& item) {
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  if (logo_ == nullptr) return;
  BITMAP picture{};
  ::GetObjectW(logo_, sizeof picture, &picture);
  const HDC source = ::CreateCompatibleDC(item.hDC);
  const HGDIOBJ former = ::SelectObject(source, logo_);
  ::SetStretchBltMode(item.hDC, HALFTONE);
  ::SetBrushOrgEx(item.hDC, 0, 0, nullptr);
  const int dpi = static_cast<int>(dpi_);
  ::StretchBlt(item.hDC, item.rcItem.left, item.rcItem.top, ::MulDiv(picture.bmWidth, dpi, 96),
               ::MulDiv(picture.bmHeight, dpi, 96), source, 0, 0, picture.bmWidth, picture.bmHeight, SRCCOPY);
  ::SelectObject(source, former);
  ::DeleteDC(source);
}

}  // namespace quill::win32
