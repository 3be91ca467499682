#pragma once
// The window operations a run needs. The window carries them out with real
// controls; the console program and the tests offer them too, so the whole run
// works against any of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace quill {

// The answer to a Yes/No question, and whether a message carries the
// exclamation icon. Each host maps them onto its own controls.
enum class Answer { Yes, No };
enum class MessageKind { Plain, Warning };

class RunHost {
 public:
  virtual ~RunHost() = default;

  // The status line shows `text` in place of what it showed.
  virtual void SetStatus(const Text& text) = 0;
  // Disables Run, the folder picker and the folder box.
  virtual void LockControls() = 0;
  virtual void SetStopEnabled(bool on) = 0;
  // Enables Run, the picker and the folder box, disables Stop, then empties
  // sText and sHtml of the run state.
  virtual void ResetControls() = 0;
  // A modal Yes/No question with the exclamation icon.
  virtual Answer AskYesNo(const Text& prompt, const Text& title) = 0;
  // A modal message with an OK button; a warning has the exclamation icon.
  virtual void ShowMessage(const Text& text, MessageKind kind, const Text& title) = 0;
  // Runs every window event already queued, each to its end.
  virtual void PumpEvents() = 0;
  virtual void Beep() = 0;
  virtual Text FolderText() = 0;
  virtual bool IncludeSubfolders() = 0;
  virtual bool Gb2312Chosen() = 0;
  virtual bool Utf8Chosen() = 0;

  // The run is about to convert `path`, file `number` of `count` (from 1); it
  // says so just before that file's status text. The window's status line
  // already tells the user; a console also names the file when an error comes.
  virtual void FileStarted(const Text& /*path*/, int32_t /*number*/, int32_t /*count*/) {}

  // The GB2312 page just written at `pagePath` holds `count` characters that
  // code page 936 lacks, each written as "?". The window keeps quiet about it;
  // a console tells the user, who can choose UTF-8 instead.
  virtual void CharactersLost(const Text& /*pagePath*/, size_t /*count*/) {}

  // The run has ended (in any way); while collecting it passed over `links`,
  // links to convertible files that lead out of the chosen folder (full
  // paths, in collection order; often none). The window keeps quiet about
  // them; a console tells the user.
  virtual void LinksPassedOver(const std::vector<Text>& /*links*/) {}
};

}  // namespace quill
