/*
 * Builds the Windows window's look at one monitor DPI: the outer window size for a client area,
 * three fonts, the logo and icon from the program's resources, and text measurement. Font heights
 * are worked out from points at the DPI given to the constructor, so a Fonts built for one DPI
 * stays at that scale. A Fonts owns its three handles and deletes them.
 */
#include "win32/look.h"

#include "win32/resource_ids.h"

namespace quill::win32 {

// The system adds the caption and borders around the client rectangle for the window's own style
// at this DPI, so the frame scales with the monitor.
SIZE WindowSizeFor(SIZE client, UINT dpi) {
  RECT r{0, 0, client.cx, client.cy};
  ::AdjustWindowRectExForDpi(&r, kWindowStyle, FALSE, kWindowExStyle, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

namespace {

// The first face reported sets the caller's flag, and returning zero stops the enumeration there.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// True when the screen's font list has a family of this name in any character set; the flag stays
// false if the callback never runs.
bool HasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  ::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

HFONT MakeFont(const std::wstring& face, BYTE charSet, UINT dpi, bool bold, bool underline) {
  LOGFONTW font{};
  // A negative height asks for the character height rather than the cell: 9 points at 96 dpi is
  // -MulDiv(9, 96, 72) = -12 pixels, and at 144 dpi it is -18.
  font.lfHeight = -::MulDiv(9, static_cast<int>(dpi), 72);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = underline ? TRUE : FALSE;
  font.lfCharSet = charSet;
  font.lfQuality = CLEARTYPE_QUALITY;
  ::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return ::CreateFontIndirectW(&font);
}

}  // namespace

std::wstring ChineseUiFace() { return HasFace(L"Microsoft YaHei UI") ? L"Microsoft YaHei UI" : L"SimSun"; }

// Bold and link always ask for SimSun in GB2312, whatever the plain face is; any of the three may
// be null if creation fails, and the destructor allows for that.
Fonts::Fonts(const std::wstring& plainFace, UINT dpi)
    : plain(MakeFont(plainFace, DEFAULT_CHARSET, dpi, false, false)),
      bold(MakeFont(L"SimSun", GB2312_CHARSET, dpi, true, false)),
      link(MakeFont(L"SimSun", GB2312_CHARSET, dpi, true, true)) {}

Fonts::~Fonts() {
  for (HFONT font : {plain, bold, link}) {
    if (font != nullptr) ::DeleteObject(font);
  }
}

HBITMAP LoadLogo() {
  // The caller owns the returned bitmap, which is null if the resource does not load.
  return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILL_IDB_LOGO),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

HICON LoadProgramIcon(int size) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILL_IDI_ICON), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR));
}

// DT_CALCRECT only measures: DrawTextW grows the empty rectangle to the text's extent and draws
// nothing. DT_NOPREFIX keeps an ampersand from being read as a mnemonic.
SIZE TextSize(HWND control, HFONT font, const std::wstring& text) {
  const HDC dc = ::GetDC(control);
  const HGDIOBJ former = ::SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
  ::SelectObject(dc, former);
  ::ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace quill::win32
