#pragma once
// A RunHost that notes every call as one line of text and answers from
// settings the test chooses. Hooks let a test act inside a pump, as a user
// clicking Stop or switching an option would.

#include <functional>
#include <string>
#include <vector>

#include "run/run_host.h"
#include "run/run_state.h"

namespace quill::test {

class RecordingHost : public RunHost {
 public:
  explicit RecordingHost(RunState& state) : state_(state) {}

  // Settings the run reads.
  Text folder;
  bool subfolders = false;
  bool gb2312 = true;
  bool utf8 = false;
  std::vector<Answer> answers;  // answers to the questions in turn; Yes when they run out

  // Called inside PumpEvents with the number of pumps so far (1-based).
  std::function<void(int)> onPump;

  // What happened, one entry per call: "SetStatus(...)", "LockControls", ...
  // Reads of the options and the folder are left out.
  std::vector<std::string> calls;
  std::vector<Text> statuses;
  std::vector<Text> started;  // FileStarted paths, in turn (not in `calls`)
  int pumps = 0;

  void SetStatus(const Text& text) override {
    statuses.push_back(text);
    calls.push_back("SetStatus(" + ToUtf8(text) + ")");
  }
  void LockControls() override { calls.push_back("LockControls"); }
  void SetStopEnabled(bool on) override { calls.push_back(on ? "SetStopEnabled(true)" : "SetStopEnabled(false)"); }
  void ResetControls() override {
    calls.push_back("ResetControls");
    state_.sText.clear();
    state_.sHtml.clear();
  }
  Answer AskYesNo(const Text& prompt, const Text& title) override { return Ask("AskYesNo", prompt, title); }
  Answer AskYesNoAll(const Text& prompt, const Text& title) override {
    return Ask("AskYesNoAll", prompt, title);
  }
  void ShowMessage(const Text& text, MessageKind kind, const Text& title) override {
    const char* icon = kind == MessageKind::Warning ? "warning" : "plain";
    calls.push_back("ShowMessage(" + ToUtf8(text) + "|" + icon + "|" + ToUtf8(title) + ")");
  }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  void Beep() override { calls.push_back("Beep"); }
  Text FolderText() override { return folder; }
  bool IncludeSubfolders() override { return subfolders; }
  bool Gb2312Chosen() override { return gb2312; }
  bool Utf8Chosen() override { return utf8; }
  void FileStarted(const Text& path, int32_t /*number*/, int32_t /*count*/) override { started.push_back(path); }

 private:
  Answer Ask(const std::string& what, const Text& prompt, const Text& title) {
    calls.push_back(what + "(" + ToUtf8(prompt) + "|" + ToUtf8(title) + ")");
    if (answers.empty()) return Answer::Yes;
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  RunState& state_;
};

}  // namespace quill::test
