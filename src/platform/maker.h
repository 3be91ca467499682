#pragma once
// The maker's web site: the window's link and logo open it, the console
// program's help ends with it, and the build reads it from here for the
// packages' home page and the desktop's software catalogue. The help page lies
// below it.

namespace quill {

inline constexpr char kMakerAddress[] = "http://www.example.com";
inline constexpr char kHelpPath[] = "/thread-8103-1-1.html";

}  // namespace quill
