#pragma once
// The state a run shares with the window: created with the window, it outlives
// each run. The folder walk and the window's handlers see the same members.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/int16.h"
#include "platform/text.h"
#include "run/run_host.h"

namespace quill {

struct RunState {
  Text sText;                      // empty: a text is read and composed piece by piece, never whole
  int32_t lStart = 0;              // line cursor of the text page being composed (1-based)
  int32_t lPos = 0;                // CR LF or lone LF ending the current line, 0 when none
  Text sHtml;                      // the page of the current picture (a text page is never whole)
  Text sPrompt;                    // the last overwrite question
  std::optional<Answer> vAnswer;   // its answer; none before the first
  int16_t bStop = kFalse;          // True when no run is active or a stop was requested
  int16_t iFileNo = 0;             // file number of the current input or output file
  int16_t iFiles = 0;              // while collecting: files stored; then: index of the last
  std::vector<Text> sFiles;        // full paths of the collected files, in collection order
};

}  // namespace quill
