#pragma once
// Collects every convertible file below a folder, breadth-first, into
// sFiles/iFiles of the run state.

#include "platform/text.h"
#include "run/run_host.h"
#include "run/run_state.h"

namespace quill {

// `startFolder` ends in the separator; the run passes "*.*" as `pattern`.
void FindFiles(RunState& state, RunHost& host, TextView startFolder, TextView pattern);

}  // namespace quill
