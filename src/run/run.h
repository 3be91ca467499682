#pragma once
// One conversion run, from collection to the last page, against any host.

#include "run/run_host.h"
#include "run/run_state.h"

namespace quill {

void RunConversion(RunState& state, RunHost& host);

}  // namespace quill
