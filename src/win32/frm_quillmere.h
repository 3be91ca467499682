#pragma once
// The tool's one window on Windows, made of the system's own controls. It
// owns the run state, starts a run from its Run button and carries out the
// window operations the run asks for, all on the thread that made it.

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "run/run_host.h"
#include "run/run_state.h"
#include "win32/dialogs.h"
#include "win32/look.h"
#include "window_rules/window_rules.h"

namespace quill::win32 {

class FrmQuillmere;

// The run's view of the window: every operation goes to the window's controls.
class WindowHost : public RunHost {
 public:
  explicit WindowHost(FrmQuillmere& window) : window_(window) {}

  void SetStatus(const Text& text) override;
  void LockControls() override;
  void SetStopEnabled(bool on) override;
  void ResetControls() override;
  Answer AskYesNo(const Text& prompt, const Text& title) override;
  Answer AskYesNoAll(const Text& prompt, const Text& title) override;
  void ShowMessage(const Text& text, MessageKind kind, const Text& title) override;
  // Runs the window messages already queued (PeekMessageW and
  // DispatchMessageW), when the pump gate says so.
  void PumpEvents() override;
  void Beep() override;
  Text FolderText() override;
  bool IncludeSubfolders() override;
  bool Gb2312Chosen() override;
  bool Utf8Chosen() override;

  // Makes the next pump run the queued messages whatever the time.
  void ArmPump() { gate_.Arm(); }

 private:
  FrmQuillmere& window_;
  window::PumpGate gate_;
};

// Runs every message already queued for this thread, the keyboard's moves
// between the controls of `window` included. A quit message is left for the
// program's own loop.
void RunQueuedMessages(HWND window);

class FrmQuillmere {
 public:
  // `dialogs` answers for the user and must outlive the window. `folder`, the
  // one named on the command line, takes the place of the program's own
  // folder in the folder box. The window is made hidden; Show puts it on
  // screen, centred.
  explicit FrmQuillmere(Dialogs& dialogs, const std::optional<Text>& folder = std::nullopt);
  ~FrmQuillmere();
  FrmQuillmere(const FrmQuillmere&) = delete;
  FrmQuillmere& operator=(const FrmQuillmere&) = delete;

  HWND Hwnd() const { return hwnd_; }
  void Show(int how = SW_SHOWNORMAL);
  RunState& State() { return state_; }
  RunHost& Host() { return host_; }
  // The monitor's dots per inch that the window is laid out for.
  UINT Dpi() const { return dpi_; }

  // The window's procedures.
  void SetStatus(const Text& text);
  void LockControls();
  void ResetControls();
  Text BrowseForFolder(const Text& title);
  void OpenAddress(const Text& address);

  // The text of a control (the folder box's, the status line's, a caption).
  static Text TextOf(HWND control);
  // The control named as in the layout, or none.
  HWND ControlNamed(const char* name) const;

  // The controls, named as in the layout.
  HWND TxtPath = nullptr;
  HWND CmdBrowse = nullptr;
  HWND ImgLogo = nullptr;
  HWND CmdRun = nullptr;
  HWND CmdStop = nullptr;
  HWND Frame1 = nullptr;
  HWND Option1 = nullptr;
  HWND Option2 = nullptr;
  HWND Check1 = nullptr;
  HWND Check2 = nullptr;
  HWND lblMsg = nullptr;
  HWND LblUrl = nullptr;
  HWND Label1 = nullptr;
  // The tooltips of the logo, the link and the reading layout box.
  HWND Tips = nullptr;

  // Called each time the status line has changed, with its text.
  std::function<void(const Text&)> onStatus;
  // Called once the window is gone (closed while no run is active).
  std::function<void()> onClosed;

 private:
  friend class WindowHost;

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void BuildControls();
  void DescribeControls();
  void Load(const std::optional<Text>& folder);
  // Places and sizes every control, the fonts and the window itself for the
  // monitor's dots per inch, keeping the window's top left corner.
  void LayOut(UINT dpi);
  void FitLabel(HWND label, const Text& text);
  void WrapCheck1();
  void SetIcons();
  RECT PixelRect(const char* name) const;

  void OnCommand(HWND control, WORD code);
  void OnRun();
  void OnStop();
  void OnBrowse();
  void OnClose();
  void OnDrop(HDROP drop);
  LRESULT OnColour(HDC dc, HWND control);
  void DrawLogo(const DRAWITEMSTRUCT& item);

  Dialogs& dialogs_;
  RunState state_;
  WindowHost host_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  std::wstring face_;
  std::unique_ptr<Fonts> fonts_;
  HBITMAP logo_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window lost it
  bool running_ = false;  // inside the Run button's handler
  bool shownOnce_ = false;
};

}  // namespace quill::win32
