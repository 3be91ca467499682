#pragma once
// Paths as the wide-character calls take them. Text is UTF-16 like a
// wchar_t string on Windows, so names cross unchanged: Chinese, emoji and
// names no code page can spell alike.

#include <windows.h>

#include <string>

#include "platform/text.h"

namespace quill {

// `path` made whole and put in the "\\?\" form, in which the system takes
// the name as it stands and paths may be longer than 260 characters. "/"
// counts as "\"; a relative path is taken from the current folder, with "."
// and ".." resolved as the system resolves them.
std::wstring WidePath(TextView path);

// The name as the tool's text, and back.
inline TextView AsText(const wchar_t* wide, size_t length) {
  return TextView(reinterpret_cast<const char16_t*>(wide), length);
}
inline const wchar_t* AsWide(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// True when the last component of `path` is one of the names Windows keeps
// for devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and the like),
// in any case and whatever follows a dot: such a name opens a device, not a
// file, in most programs.
bool IsDeviceName(TextView path);

}  // namespace quill
