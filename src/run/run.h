#pragma once
// One conversion run, from collection to the last page, against any host.

#include <optional>

#include "platform/run_error.h"
#include "run/run_host.h"
#include "run/run_state.h"

namespace quill {

// The index pages' name when none is given: the contents pages of a run in
// the reading layout take it.
inline constexpr TextView kDefaultIndexPage = u"index.html";

// What a run does besides converting. The defaults are the run the window
// starts: every file converted, every existing page asked about.
struct RunOptions {
  // Collect, then settle each page as would-write, would-replace (or, with
  // `update`, skipped) without writing, asking or changing anything.
  bool dryRun = false;
  // A page whose modification time is at or after its source's is skipped:
  // not asked about, not rewritten.
  bool update = false;
  // After a run that converted everything, an index page of this name in
  // every folder that holds a page of the run and every folder above it.
  std::optional<Text> indexName;
  // How a text without a mark is read; none: as its first bytes suggest.
  std::optional<Reading> textForm;
  // Text pages in the reading layout: paragraphs, chapter headings with a
  // contents list, links to the folder's previous and next text, a style
  // sheet for screens of any size; after a complete run, each folder's index
  // page in that layout as its contents page, linked from every page of the
  // folder. Off: every page as it always was.
  bool reader = false;
  // The last status of a complete run also tells how many pages already
  // held what the run would have written (the console's summary; the
  // window's status line stays as it always was).
  bool tellUnchanged = false;
};

// How a run ended. The host has been told already (status line, message, the
// beep); the outcome is for callers that act on it, such as an exit status.
struct RunOutcome {
  enum class End {
    Done,              // every collected file got its page
    NothingToConvert,  // the folder holds no convertible file
    Declined,          // the answer No to replacing a page
    Refused,           // a text in a format the run does not read
    Stopped,           // a stop request
    Failed,            // a run-time error, in `error`
  };
  End end = End::Done;
  std::optional<RunError> error;
};

RunOutcome RunConversion(RunState& state, RunHost& host, const RunOptions& options = {});

// What the Stop button does, and Ctrl-C on a console: the run stops at its next
// test of bStop; the user is told at once, by a message and the status line.
void RequestStop(RunState& state, RunHost& host);

}  // namespace quill
