#pragma once
// What the console program decides, apart from the terminal: its arguments,
// the texts it prints and its exit status.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "run/run.h"

namespace quill::cli {

inline constexpr int kExitDone = 0;    // every file converted
inline constexpr int kExitEarly = 1;   // the run ended early without a run-time error
inline constexpr int kExitError = 2;   // a run-time error ended the run
inline constexpr int kExitUsage = 64;  // bad usage

struct Options {
  enum class Action { Run, Help, Version };
  enum class Answer { Ask, Yes, No };

  Action action = Action::Run;
  std::string folder;  // as given, bytes of the system
  bool utf8 = false;   // pages in UTF-8 declaring "utf-8"; otherwise GB2312
  bool flat = false;   // only the folder itself
  Answer answer = Answer::Ask;
  bool dryRun = false;  // list what a run would do; write, ask and change nothing
  bool update = false;  // skip pages not older than their source
  bool json = false;    // JSON Lines on standard output
  bool quiet = false;   // no status lines
  std::optional<std::string> index;  // the name of the index pages, bytes of the system
  bool reader = false;               // pages in the reading layout
  std::optional<Reading> from;      // how texts without a mark are read; none: detected
};

// The index pages' name when --index comes without one.
inline constexpr std::string_view kDefaultIndexName = "index.html";

struct ParsedArguments {
  Options options;
  std::string error;  // a usage error in Chinese; empty when the arguments are good
};

// `args` are the arguments after the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// Ends with the maker's home page.
std::string UsageText();
std::string VersionText();
// The short hint printed with a usage error.
std::string UsageErrorText(std::string_view error);

// Whether status lines are drawn over each other with terminal controls: only
// on a terminal whose type `term` (from TERM) is known and not "dumb";
// anywhere else each status goes out as a line of its own.
bool StatusLineRewritable(bool terminal, const char* term);

// 0 when every file was converted, 2 for a run-time error, 1 for every other
// early end.
int ExitCodeFor(const RunOutcome& outcome);

// "[######--------------]  30%": `done` of `count` files finished.
std::string ProgressBar(int32_t done, int32_t count, int width);

// A message as the console shows it: the title in brackets, then the text
// with its line breaks, then the file being converted when there is one.
std::string FormatMessage(TextView title, TextView text, TextView file);

// The line that tells the user a GB2312 page lost `count` characters to "?".
std::string LostCharactersText(TextView pagePath, size_t count);

// The line, after the run, that tells the user `count` links leading out of
// the folder were passed over.
std::string LinksPassedOverText(size_t count);

// An answer typed to a question, or none when the line is none of them; "all"
// (YesToAll) only where the question offers it.
std::optional<Answer> ParseAnswer(std::string_view line, bool all = false);

// Text for the console: the user's file names come back as the bytes they
// were, everything else in UTF-8.
std::string ConsoleBytes(TextView text);

// The line a dry run prints on standard output for one page.
std::string DryRunLine(const PageReport& report);

}  // namespace quill::cli
