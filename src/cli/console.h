#pragma once
// The console as the program meets it: two output streams, typed answers and
// Ctrl-C. Each system has its own file (console_posix.cpp,
// console_windows.cpp); what the program prints is decided above them.

#include <optional>
#include <string>
#include <string_view>

namespace quill::cli {

enum class Stream { Out, Err };

// Writes all of `utf8` to `stream`: UTF-8 bytes into a file or a pipe, and to
// a console as the characters they stand for. A failure is passed over, as
// there is nowhere left to tell the user (the exit status still tells).
void Write(Stream stream, std::string_view utf8);

// Whether standard error is a terminal on which a status line can be drawn
// over the one before.
bool StatusLineRewritable();

// Whether standard input is a terminal (someone can type an answer there).
bool InputIsTerminal();

// One line typed on standard input, without its end; none at the end of the
// input or when Ctrl-C came while it waited.
std::optional<std::string> ReadLine();

// Ctrl-C: the first one asks the run to stop (Interrupted() turns true, and
// the host notices it in its next pump), a second one ends the program at
// once with status 130. A closed output ends nothing either: the exit status
// tells how the run ended.
void InstallInterruptHandler();
bool Interrupted();

}  // namespace quill::cli
