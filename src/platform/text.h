#pragma once
// Text is a sequence of 16-bit units (UTF-16), the string form of the whole tool.
// Surrogates are not checked anywhere: units are taken as they come.

#include <string>
#include <string_view>

namespace quill {

using Text = std::u16string;
using TextView = std::u16string_view;

inline constexpr char16_t kCr = u'\r';
inline constexpr char16_t kLf = u'\n';
inline constexpr TextView kCrLf = u"\r\n";

// The folder separator of this system. Paths are taken apart only by the name
// helpers. On POSIX systems "\" is an ordinary character of a name; Windows
// also takes "/" between folders, which the places where a path comes in
// turn into its own separator (see SystemPath).
#ifdef _WIN32
inline constexpr char16_t kSep = u'\\';
#else
inline constexpr char16_t kSep = u'/';
#endif

// Well-formed UTF-8 (such as the literals in this program) to text. Malformed
// bytes become U+FFFD.
Text FromUtf8(std::string_view utf8);

// Text to UTF-8 for showing it on a console; a lone surrogate becomes U+FFFD.
std::string ToUtf8(TextView text);

// File names as bytes, the form in which they cross the console and the
// command line. On POSIX systems they are the name's own bytes: a name that
// is not valid UTF-8 is still a name the user has, so each byte that is not
// part of a valid UTF-8 sequence is carried as the lone surrogate
// U+DC80..U+DCFF, and the same bytes come back when the path goes to the
// system again. On Windows a name is UTF-16 and its bytes are its WTF-8 form
// (UTF-8, a lone surrogate in its own three bytes), which comes back whole.
Text NativeToPath(std::string_view bytes);
std::string PathToNative(TextView path);

// A path as the user typed it, in the system's own form: on Windows every
// "/" becomes "\", so that the paths the tool reports are written one way;
// on POSIX systems the path stays as it is.
Text SystemPath(TextView given);

// Lower-cases A-Z only. The convertible kinds are ASCII, so folding other
// letters could never make or break a match.
Text LowerAscii(TextView text);

// The decimal digits of a number, as text.
Text Decimal(long long value);

}  // namespace quill
