#include "platform/windows/wide_path.h"

#include <array>

#include "platform/utf.h"

namespace quill {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring WidePath(TextView path) {
  std::wstring given(path.empty() ? std::wstring_view(L".") : std::wstring_view(reinterpret_cast<const wchar_t*>(path.data()), path.size()));
  for (wchar_t& c : given) {
    if (c == L'/') c = L'\\';
  }
  if (given.starts_with(kLongPrefix)) return given;
  // The whole path, as the system makes it: "." and ".." resolved, a
  // relative path put under the current folder.
  std::wstring full(given.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return given;  // let the call that uses it say what is wrong
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  // A name such as "\\.\CON" is a device's already.
  if (full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

bool IsDeviceName(TextView path) {
  const size_t sep = path.find_last_of(u"\\/");
  TextView name = sep == TextView::npos ? path : path.substr(sep + 1);
  // What follows the first dot does not matter, nor spaces before it.
  name = name.substr(0, name.find(u'.'));
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  Text lower(name);
  for (char16_t& c : lower) c = utf::LowerAscii(c);
  static constexpr std::array<TextView, 6> kPlain = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
  for (const TextView device : kPlain) {
    if (lower == device) return true;
  }
  // COM and LPT with a digit, or with a superscript one, two or three.
  if (lower.size() == 4 && (lower.starts_with(u"com") || lower.starts_with(u"lpt"))) {
    const char16_t last = lower[3];
    return (last >= u'0' && last <= u'9') || last == u'\u00B9' || last == u'\u00B2' || last == u'\u00B3';
  }
  return false;
}

}  // namespace quill
