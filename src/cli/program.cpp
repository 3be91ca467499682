// quillmere-cli: the conversion run from a console.

#include "cli/program.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/console.h"
#include "cli/console_host.h"
#include "cli/json_lines.h"
#include "run/run.h"

namespace quill::cli {

int RunProgram(const std::vector<std::string>& args) {
  const ParsedArguments parsed = ParseArguments(args);
  // A parse error is reported with the usage status before the interrupt handler is installed or
  // the run starts.
  if (!parsed.error.empty()) {
    Write(Stream::Err, UsageErrorText(parsed.error));
    return kExitUsage;
  }
  switch (parsed.options.action) {
    case Options::Action::Help: Write(Stream::Out, UsageText()); return kExitDone;
    case Options::Action::Version: Write(Stream::Out, VersionText()); return kExitDone;
    case Options::Action::Run: break;
  }

  // On POSIX this also ignores SIGPIPE, so a closed pipe makes writes fail instead of ending the
  // process.
  InstallInterruptHandler();
  const Options& options = parsed.options;
  quill::RunOptions runOptions;
  runOptions.dryRun = options.dryRun;
  runOptions.update = options.update;
  runOptions.textForm = options.from;
  runOptions.reader = options.reader;
  runOptions.tellUnchanged = true;
  if (options.index) runOptions.indexName = quill::NativeToPath(*options.index);

  quill::RunState state;
  state.bStop = quill::kTrue;  // no run active yet, as a window leaves it when it opens
  ConsoleHost host(state, options);
  const auto start = std::chrono::steady_clock::now();
  // RunConversion drives the host's callbacks for status, questions and page reports until it
  // returns; the host's tally and last message are read only after that.
  const quill::RunOutcome outcome = quill::RunConversion(state, host, runOptions);
  // The seconds in the end line count the run alone, not argument parsing or Finish.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  host.Finish();
  const int code = ExitCodeFor(outcome);
  if (options.json) {
    using End = quill::RunOutcome::End;
    // The order on standard output is an error line, then one line per passed-over link, then the
    // end line, which carries the exit status returned below.
    if (outcome.end == End::Failed || outcome.end == End::Refused) {
      const std::optional<int32_t> number =
          outcome.error ? std::optional<int32_t>(outcome.error->Number()) : std::nullopt;
      Write(Stream::Out, JsonErrorLine(number, host.LastMessage(), host.LastMessageFile()));
    }
    for (const quill::Text& link : host.PassedOverLinks()) Write(Stream::Out, JsonLinkLine(link));
    Write(Stream::Out, JsonEndLine(outcome, code, host.Tally(), elapsed.count()));
  }
  return code;
}

}  // namespace quill::cli
