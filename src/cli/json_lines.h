#pragma once
// The console's machine-readable results: one JSON object per line on
// standard output, each line complete in itself.
//
// File names are bytes of the system and need not be UTF-8, while a JSON
// string must be. A name that is valid UTF-8 is written as it is. A name that
// is not keeps its field, with each byte that is not UTF-8 shown as U+FFFD,
// and gains a second field of the same name with "_base64" after it, which
// holds the name's exact bytes in base64: a script that needs the file takes
// that field when it is there.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text.h"
#include "run/run.h"
#include "run/run_host.h"

namespace quill::cli {

// What the pages of a run came to, counted from the reports.
struct PageTally {
  int32_t files = 0;  // files collected, once the run knows
  int32_t written = 0, replaced = 0, unchanged = 0, skipped = 0, wouldWrite = 0, wouldReplace = 0;

  void Add(const PageReport& report);
};

// {"event":"page", ...}: one page, as soon as it is settled.
std::string JsonPageLine(const PageReport& report);

// {"event":"error", ...}: what ended the run; `number` is none for a message
// without a number (a text in a format the run does not read); `file` may be
// empty.
std::string JsonErrorLine(std::optional<int32_t> number, TextView message, TextView file);

// {"event":"link","action":"passed-over","path":...}: a link to a file that
// leads out of the folder, which the run did not follow.
std::string JsonLinkLine(TextView link);

// {"event":"end", ...}: the last line.
std::string JsonEndLine(const RunOutcome& outcome, int exitCode, const PageTally& tally, double seconds);

// The standard base64 form of `bytes`, with padding.
std::string Base64(std::string_view bytes);

}  // namespace quill::cli
