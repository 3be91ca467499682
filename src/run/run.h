#pragma once
// One conversion run, from collection to the last page, against any host.

#include <optional>

#include "platform/run_error.h"
#include "run/run_host.h"
#include "run/run_state.h"

namespace quill {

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

RunOutcome RunConversion(RunState& state, RunHost& host);

// What the Stop button does, and Ctrl-C on a console: the run stops at its next
// test of bStop; the user is told at once, by a message and the status line.
void RequestStop(RunState& state, RunHost& host);

}  // namespace quill
