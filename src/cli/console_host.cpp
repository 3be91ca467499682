#include "cli/console_host.h"

#include <utility>

#include "cli/console.h"
#include "run/run.h"

namespace quill::cli {
namespace {

constexpr int kBarWidth = 20;

}  // namespace

ConsoleHost::ConsoleHost(RunState& state, const Options& options)
    : state_(state),
      options_(options),
      terminal_(StatusLineRewritable()),
      inputTerminal_(InputIsTerminal()) {}

void ConsoleHost::Print(const std::string& bytes) {
  if (lineOpen_) {
    Write(Stream::Err, "\n");
    lineOpen_ = false;
  }
  Write(Stream::Err, bytes);
}

void ConsoleHost::PrintOut(const std::string& bytes) {
  if (lineOpen_) {
    Write(Stream::Err, "\n");
    lineOpen_ = false;
  }
  Write(Stream::Out, bytes);
}

void ConsoleHost::SetStatus(const Text& text) {
  if (options_.quiet) {
    lastStatus_ = text;
    return;
  }
  std::string line = ConsoleBytes(text);
  const bool progress = progressPending_;
  progressPending_ = false;
  if (!terminal_) {
    Write(Stream::Err, line + "\n");
    return;
  }
  if (progress) line += "  " + ProgressBar(fileNumber_ - 1, fileCount_, kBarWidth);
  Write(Stream::Err, "\r\033[K" + line);
  lineOpen_ = true;
}

void ConsoleHost::ResetControls() {
  state_.sText.clear();
  state_.sHtml.clear();
}

void ConsoleHost::FileStarted(const Text& path, int32_t number, int32_t count) {
  currentFile_ = path;
  fileNumber_ = number;
  fileCount_ = count;
  progressPending_ = true;
}

void ConsoleHost::CharactersLost(const Text& pagePath, size_t count) {
  Print(LostCharactersText(pagePath, count));
}

void ConsoleHost::IndexStarted(const Text& path) {
  currentFile_ = path;
  progressPending_ = false;
}

void ConsoleHost::PageSettled(const PageReport& report) {
  tally_.Add(report);
  if (report.kind != PageReport::Kind::Index) {
    // A dry run starts no file; its reports count the files instead.
    tally_.files = options_.dryRun ? tally_.files + 1 : fileCount_;
  }
  if (options_.json) {
    PrintOut(JsonPageLine(report));
  } else if (options_.dryRun) {
    PrintOut(DryRunLine(report));
  }
}

Answer ConsoleHost::Ask(const Text& prompt, const Text& title, bool all) {
  Print(FormatMessage(title, prompt, u""));
  switch (options_.answer) {
    case Options::Answer::Yes:
      Print("是（--yes）\n");
      return Answer::Yes;
    case Options::Answer::No:
      Print("否（--no）\n");
      return Answer::No;
    case Options::Answer::Ask:
      break;
  }
  if (!inputTerminal_) {
    Print("否（标准输入不是终端）\n");
    return Answer::No;
  }
  for (;;) {
    Print(all ? "是/全部是/否（y/a/n）：" : "是/否（y/n）：");
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      Print("\n");
      // Ctrl-C while the question waits is the Stop button too.
      if (Interrupted()) NoticeInterrupt();
      return Answer::No;
    }
    if (const std::optional<Answer> answer = ParseAnswer(*line, all)) return *answer;
  }
}

void ConsoleHost::ShowMessage(const Text& text, MessageKind /*kind*/, const Text& title) {
  lastMessage_ = text;
  lastMessageFile_ = currentFile_;
  Print(FormatMessage(title, text, currentFile_));
}

void ConsoleHost::NoticeInterrupt() {
  if (stopSeen_) return;
  stopSeen_ = true;
  // The stop message is the run's, not the current file's: no file line.
  const Text file = std::exchange(currentFile_, Text());
  RequestStop(state_, *this);
  currentFile_ = file;
}

void ConsoleHost::PumpEvents() {
  if (Interrupted()) NoticeInterrupt();
}

void ConsoleHost::Beep() {
  if (terminal_) Write(Stream::Err, "\a");
}

// As the user typed it, in the system's own form: on Windows every path the
// run reports then has one kind of separator.
Text ConsoleHost::FolderText() { return SystemPath(NativeToPath(options_.folder)); }

void ConsoleHost::Finish() {
  if (lineOpen_) Print("");
  // With JSON each link is named on standard output instead.
  if (!linksPassedOver_.empty() && !options_.json) Print(LinksPassedOverText(linksPassedOver_.size()));
  // With JSON the summary is the last line on standard output.
  if (options_.quiet && !options_.json && !lastStatus_.empty()) Print(ConsoleBytes(lastStatus_) + "\n");
}

}  // namespace quill::cli
