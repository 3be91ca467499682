#pragma once
// Dialogs that answer from a queue set by the test and note everything they
// were asked, so no box is ever left for a person.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/run_host.h"
#include "win32/dialogs.h"

namespace quill::test {

struct Asked {
  std::string what;  // "AskYesNo", "AskYesNoAll", "ShowMessage" or "PickFolder"
  Text text;         // the prompt or message; the start folder for the picker
  Text title;
  std::optional<MessageKind> kind;  // a message's icon; none for a question or the picker
};

class ScriptedDialogs : public win32::Dialogs {
 public:
  // Answers in turn; when they run out, Yes and a cancelled picker.
  void AnswerNext(Answer answer) { answers_.push_back(answer); }
  void PickNext(std::optional<Text> folder) { folders_.push_back(std::move(folder)); }

  // Called as each question is put, before it is answered.
  std::function<void(const Asked&)> onAsk;

  std::vector<Asked> asked;
  std::vector<Text> opened;

  Answer AskYesNo(HWND, const Text& prompt, const Text& title) override {
    return Ask("AskYesNo", prompt, title);
  }
  Answer AskYesNoAll(HWND, const Text& prompt, const Text& title) override {
    return Ask("AskYesNoAll", prompt, title);
  }
  void ShowMessage(HWND, const Text& text, MessageKind kind, const Text& title) override {
    Note({"ShowMessage", text, title, kind});
  }
  Text PickFolder(HWND, const Text& title, const Text& start) override {
    Note({"PickFolder", start, title, std::nullopt});
    if (folders_.empty()) return {};
    const std::optional<Text> folder = folders_.front();
    folders_.pop_front();
    return folder.value_or(Text());
  }
  void OpenAddress(HWND, const Text& address) override { opened.push_back(address); }

 private:
  Answer Ask(const std::string& what, const Text& prompt, const Text& title) {
    Note({what, prompt, title, std::nullopt});
    if (answers_.empty()) return Answer::Yes;
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void Note(const Asked& a) {
    asked.push_back(a);
    if (onAsk) onAsk(a);
  }
  std::deque<Answer> answers_;
  std::deque<std::optional<Text>> folders_;
};

}  // namespace quill::test
