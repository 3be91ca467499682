#pragma once
// Dialogs that answer from a queue set by the test and note everything they
// were asked, so no box is ever left for a person.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "run/run_host.h"
#include "window/dialogs.h"

namespace quill::test {

struct Asked {
  QString what;  // "AskYesNo", "AskYesNoAll", "ShowMessage" or "PickFolder"
  QString text;  // the prompt or message; the start folder for the picker
  QString title;
  std::optional<MessageKind> kind;  // a message's icon; none for a question or the picker
};

class ScriptedDialogs : public window::Dialogs {
 public:
  // Answers in turn; when they run out, Yes and a cancelled picker.
  void AnswerNext(Answer answer) { answers_.push_back(answer); }
  void PickNext(std::optional<QString> folder) { folders_.push_back(std::move(folder)); }

  // Called as each question is put, before it is answered.
  std::function<void(const Asked&)> onAsk;

  std::vector<Asked> asked;
  QStringList opened;

  Answer AskYesNo(QWidget*, const QString& prompt, const QString& title) override {
    return Ask(QStringLiteral("AskYesNo"), prompt, title);
  }
  Answer AskYesNoAll(QWidget*, const QString& prompt, const QString& title) override {
    return Ask(QStringLiteral("AskYesNoAll"), prompt, title);
  }
  void ShowMessage(QWidget*, const QString& text, MessageKind kind, const QString& title) override {
    Note({QStringLiteral("ShowMessage"), text, title, kind});
  }
  QString PickFolder(QWidget*, const QString& title, const QString& start) override {
    Note({QStringLiteral("PickFolder"), start, title, std::nullopt});
    if (folders_.empty()) return {};
    const std::optional<QString> folder = folders_.front();
    folders_.pop_front();
    return folder.value_or(QString());
  }
  void OpenAddress(const QString& address) override { opened.push_back(address); }

 private:
  Answer Ask(const QString& what, const QString& prompt, const QString& title) {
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
  std::deque<std::optional<QString>> folders_;
};

}  // namespace quill::test
