#pragma once
// The run's host on a console: status and messages on standard error, the
// overwrite question on the terminal, Ctrl-C as the Stop button.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/json_lines.h"
#include "run/run_host.h"
#include "run/run_state.h"

namespace quill::cli {

class ConsoleHost : public RunHost {
 public:
  ConsoleHost(RunState& state, const Options& options);

  void SetStatus(const Text& text) override;
  void LockControls() override {}
  void SetStopEnabled(bool) override {}
  void ResetControls() override;
  Answer AskYesNo(const Text& prompt, const Text& title) override { return Ask(prompt, title, false); }
  Answer AskYesNoAll(const Text& prompt, const Text& title) override { return Ask(prompt, title, true); }
  void ShowMessage(const Text& text, MessageKind kind, const Text& title) override;
  void PumpEvents() override;
  void Beep() override;
  Text FolderText() override;
  bool IncludeSubfolders() override { return !options_.flat; }
  bool Gb2312Chosen() override { return !options_.utf8; }
  bool Utf8Chosen() override { return options_.utf8; }
  void FileStarted(const Text& path, int32_t number, int32_t count) override;
  void CharactersLost(const Text& pagePath, size_t count) override;
  void LinksPassedOver(const std::vector<Text>& links) override { linksPassedOver_ = links; }
  void IndexStarted(const Text& path) override;
  void PageSettled(const PageReport& report) override;

  // Ends an open status line and says how many links the run passed over;
  // quiet, prints the last status as the run's summary. Call once the run has
  // returned.
  void Finish();
  // The links out of the folder that the run passed over, full paths.
  const std::vector<Text>& PassedOverLinks() const { return linksPassedOver_; }

  // What the pages came to so far.
  const PageTally& Tally() const { return tally_; }
  // The last message shown and the file being converted then, for the
  // machine-readable error.
  const Text& LastMessage() const { return lastMessage_; }
  const Text& LastMessageFile() const { return lastMessageFile_; }

 private:
  // Writes to standard error, after ending a status line still open.
  void Print(const std::string& bytes);
  // Writes to standard output, after ending a status line still open (the
  // two may share a terminal).
  void PrintOut(const std::string& bytes);
  void NoticeInterrupt();
  // A question at the terminal; `all` offers YesToAll too.
  Answer Ask(const Text& prompt, const Text& title, bool all);

  RunState& state_;
  const Options& options_;
  const bool terminal_;       // standard error is a terminal that takes controls
  const bool inputTerminal_;  // standard input is a terminal
  bool lineOpen_ = false;     // a rewritable status line is on the terminal
  bool stopSeen_ = false;
  Text currentFile_;
  int32_t fileNumber_ = 0, fileCount_ = 0;
  bool progressPending_ = false;  // the next status is the per-file text
  std::vector<Text> linksPassedOver_;
  Text lastStatus_;               // quiet: the status the user has not seen
  Text lastMessage_, lastMessageFile_;
  PageTally tally_;
};

}  // namespace quill::cli
