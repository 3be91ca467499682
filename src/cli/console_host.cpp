#include "cli/console_host.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "run/run.h"

namespace quill::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
  if (g_interrupted != 0) {
    const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    ::_exit(130);
  }
  g_interrupted = 1;
}

constexpr int kBarWidth = 20;

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a Ctrl-C must end the wait for an answer on the terminal.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

ConsoleHost::ConsoleHost(RunState& state, const Options& options)
    : state_(state),
      options_(options),
      terminal_(StatusLineRewritable(::isatty(STDERR_FILENO) == 1, std::getenv("TERM"))),
      inputTerminal_(::isatty(STDIN_FILENO) == 1) {}

void ConsoleHost::Print(const std::string& bytes) {
  if (lineOpen_) {
    WriteAll(STDERR_FILENO, "\n");
    lineOpen_ = false;
  }
  WriteAll(STDERR_FILENO, bytes);
}

void ConsoleHost::PrintOut(const std::string& bytes) {
  if (lineOpen_) {
    WriteAll(STDERR_FILENO, "\n");
    lineOpen_ = false;
  }
  WriteAll(STDOUT_FILENO, bytes);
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
    WriteAll(STDERR_FILENO, line + "\n");
    return;
  }
  if (progress) line += "  " + ProgressBar(fileNumber_ - 1, fileCount_, kBarWidth);
  WriteAll(STDERR_FILENO, "\r\033[K" + line);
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

Answer ConsoleHost::AskYesNo(const Text& prompt, const Text& title) {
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
    Print("是/否（y/n）：");
    const std::optional<std::string> line = ReadAnswerLine();
    if (!line) {
      Print("\n");
      // Ctrl-C while the question waits is the Stop button too.
      if (g_interrupted != 0) NoticeInterrupt();
      return Answer::No;
    }
    if (const std::optional<Answer> answer = ParseAnswer(*line)) return *answer;
  }
}

std::optional<std::string> ConsoleHost::ReadAnswerLine() {
  std::string line;
  for (;;) {
    char c;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR && g_interrupted == 0) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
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
  if (g_interrupted != 0) NoticeInterrupt();
}

void ConsoleHost::Beep() {
  if (terminal_) WriteAll(STDERR_FILENO, "\a");
}

Text ConsoleHost::FolderText() { return NativeToPath(options_.folder); }

void ConsoleHost::Finish() {
  if (lineOpen_) Print("");
  // With JSON each link is named on standard output instead.
  if (!linksPassedOver_.empty() && !options_.json) Print(LinksPassedOverText(linksPassedOver_.size()));
  // With JSON the summary is the last line on standard output.
  if (options_.quiet && !options_.json && !lastStatus_.empty()) Print(ConsoleBytes(lastStatus_) + "\n");
}

}  // namespace quill::cli
