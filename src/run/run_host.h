#pragma once
// The window operations a run needs. The window carries them out with real
// controls; the console program and the tests offer them too, so the whole run
// works against any of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/decode.h"
#include "platform/text.h"

namespace quill {

// The answer to a question, and whether a message carries the exclamation
// icon. Each host maps them onto its own controls. YesToAll is offered only
// by the question before a page is replaced: Yes for that page and for every
// later one of the same run.
enum class Answer { Yes, No, YesToAll };
enum class MessageKind { Plain, Warning };

// What became of one page of a run, told as soon as it is settled.
struct PageReport {
  enum class Kind { TextFile, Picture, Index };
  enum class Action {
    Written,       // a new page
    Replaced,      // a page that stood there, replaced
    Unchanged,     // a page that stood there and already held every byte of the new one: kept as it was
    Skipped,       // left as it stands: not older than its source
    WouldWrite,    // a dry run: a new page
    WouldReplace,  // a dry run: a page stands there; the question would be asked
  };
  struct Picture {
    int32_t type = 0;  // as the probe reports it: none, GIF, JPEG, PNG, BMP
    int32_t width = 0, height = 0;  // as stored in the picture
    int32_t orientation = 1;        // 5 to 8: the page shows width and height swapped
  };

  Kind kind = Kind::TextFile;
  Action action = Action::Written;
  Text source;  // the converted file; for an index, its folder
  Text page;
  std::optional<int64_t> bytes;         // the page's size once written
  std::optional<TextForm> form;         // a text that was read: the form it was read in
  std::optional<Picture> picture;       // a picture that was probed
  FormChoice choice = FormChoice::None;  // a text that was read: what chose its form
};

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
  // The question before a page is replaced: as AskYesNo, with a third
  // answer, YesToAll. A host that cannot offer it asks Yes/No.
  virtual Answer AskYesNoAll(const Text& prompt, const Text& title) { return AskYesNo(prompt, title); }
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

  // The run is about to write the index page at `path`, after every file.
  virtual void IndexStarted(const Text& /*path*/) {}

  // What became of a page; the window has no use for it, a console reports
  // it to scripts or lists it in a dry run.
  virtual void PageSettled(const PageReport& /*report*/) {}
};

}  // namespace quill
