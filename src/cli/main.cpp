// quillmere-cli: the conversion run from a console.

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/console_host.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace quill::cli;
  const ParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    WriteAll(STDERR_FILENO, UsageErrorText(parsed.error));
    return kExitUsage;
  }
  switch (parsed.options.action) {
    case Options::Action::Help: WriteAll(STDOUT_FILENO, UsageText()); return kExitDone;
    case Options::Action::Version: WriteAll(STDOUT_FILENO, VersionText()); return kExitDone;
    case Options::Action::Run: break;
  }

  // A closed standard error must not end the run half way; the status says how it ended.
  std::signal(SIGPIPE, SIG_IGN);
  InstallInterruptHandler();
  quill::RunState state;
  state.bStop = quill::kTrue;  // no run active yet, as a window leaves it when it opens
  ConsoleHost host(state, parsed.options);
  const quill::RunOutcome outcome = quill::RunConversion(state, host);
  host.Finish();
  return ExitCodeFor(outcome);
}
