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
// helpers; "\" is an ordinary character here.
inline constexpr char16_t kSep = u'/';

// Well-formed UTF-8 (such as the literals in this program) to text. Malformed
// bytes become U+FFFD.
Text FromUtf8(std::string_view utf8);

// Text to UTF-8 for showing it on a console; a lone surrogate becomes U+FFFD.
std::string ToUtf8(TextView text);

// File names cross to the operating system as bytes. A name that is not valid
// UTF-8 is still a name the user has: each byte that is not part of a valid
// UTF-8 sequence is carried as the lone surrogate U+DC80..U+DCFF, so that the
// same bytes come back when the path goes to the system again.
Text NativeToPath(std::string_view bytes);
std::string PathToNative(TextView path);

// Lower-cases A-Z only. The convertible kinds are ASCII, so folding other
// letters could never make or break a match.
Text LowerAscii(TextView text);

// The decimal digits of a number, as text.
Text Decimal(long long value);

}  // namespace quill
