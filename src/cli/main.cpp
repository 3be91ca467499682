// quillmere-cli: the conversion run from a console.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/console_host.h"
#include "cli/json_lines.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace quill::cli;
  // The arguments after the program's name, as bytes; a parse error goes to standard error with
  // the usage status before anything else runs.
  const ParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    WriteAll(STDERR_FILENO, UsageErrorText(parsed.error));
    return kExitUsage;
  }
  switch (parsed.options.action) {
    // Help and version print and return without installing the interrupt handler or starting a
    // run.
    case Options::Action::Help: WriteAll(STDOUT_FILENO, UsageText()); return kExitDone;
    case Options::Action::Version: WriteAll(STDOUT_FILENO, VersionText()); return kExitDone;
    case Options::Action::Run: break;
  }

  // A closed standard error must not end the run half way; the status says how it ended.
  std::signal(SIGPIPE, SIG_IGN);
  // Installed before the run starts, so the first Ctrl-C during it asks for a stop instead of
  // ending the process.
  InstallInterruptHandler();
  const Options& options = parsed.options;
  quill::RunOptions runOptions;
  runOptions.dryRun = options.dryRun;
  runOptions.update = options.update;
  if (options.index) runOptions.indexName = quill::NativeToPath(*options.index);

  quill::RunState state;
  state.bStop = quill::kTrue;  // no run active yet, as a window leaves it when it opens
  ConsoleHost host(state, options);
  const auto start = std::chrono::steady_clock::now();
  const quill::RunOutcome outcome = quill::RunConversion(state, host, runOptions);
  // The time covers the run alone, not Finish or the JSON lines after it.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Finish runs first, so any open status line is ended before the JSON lines.
  host.Finish();
  const int code = ExitCodeFor(outcome);
  if (options.json) {
    using End = quill::RunOutcome::End;
    // Only a failed or refused run gets an error line, built from the last message the host showed
    // and its file.
    if (outcome.end == End::Failed || outcome.end == End::Refused) {
      const std::optional<int32_t> number =
          outcome.error ? std::optional<int32_t>(outcome.error->Number()) : std::nullopt;
      WriteAll(STDOUT_FILENO, JsonErrorLine(number, host.LastMessage(), host.LastMessageFile()));
    }
    for (const quill::Text& link : host.PassedOverLinks()) WriteAll(STDOUT_FILENO, JsonLinkLine(link));
    WriteAll(STDOUT_FILENO, JsonEndLine(outcome, code, host.Tally(), elapsed.count()));
  }
  return code;
}
