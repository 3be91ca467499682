#pragma once
// The window's fonts, pictures and sizes at a monitor's dots per inch.

#include <windows.h>

#include <string>

namespace quill::win32 {

// Not WS_CLIPCHILDREN: a group box leaves its inside to the window to paint.
inline constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD kWindowExStyle = 0;

// The outer size of the window whose client area is `client` at `dpi`.
SIZE WindowSizeFor(SIZE client, UINT dpi);

// The system's Chinese interface face: Microsoft YaHei UI where the system
// has it, SimSun otherwise.
std::wstring ChineseUiFace();

// The window's three fonts at one scale, 9 points: the plain one of the
// folder box, the frame, the options and the subfolder box (the system's
// Chinese interface face); the bold one of the buttons and labels, SimSun in
// GB2312 as the layout has it; and the link's, that one underlined.
class Fonts {
 public:
  Fonts(const std::wstring& plainFace, UINT dpi);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  HFONT plain = nullptr;
  HFONT bold = nullptr;
  HFONT link = nullptr;
};

// The logo, 246 × 76, as drawn.
HBITMAP LoadLogo();

// The program's icon at `size` pixels, from the sizes its icon file holds.
HICON LoadProgramIcon(int size);

// The width and height of `text` in `font`, as a control draws it on one line
// (or on each of its lines).
SIZE TextSize(HWND control, HFONT font, const std::wstring& text);

}  // namespace quill::win32
