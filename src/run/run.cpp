#include "run/run.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "codec/decode.h"
#include "codec/write.h"
#include "files/listing.h"
#include "files/names.h"
#include "files/walk.h"
#include "page/page.h"
#include "picture/image_property.h"
#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "run/kinds.h"

namespace quill {
namespace {

constexpr TextView kWarningTitle = u"警告！";

// Every early end but the error handler: the window is ready again, the beep
// tells the user, and no run is active any more.
void EndRun(RunState& state, RunHost& host) {
  host.ResetControls();
  host.Beep();
  state.bStop = kTrue;
}

// The flat listing: the convertible files of `folder` itself, in the listing's
// order. False when the run has ended during it.
bool CollectFlat(RunState& state, RunHost& host, const Text& folder) {
  Text name = Dir(folder, kAttrFilesOnly);
  state.iFiles = 0;
  while (!name.empty()) {
    host.PumpEvents();
    if (state.bStop != kFalse) {
      EndRun(state, host);
      return false;
    }
    if (IsConvertibleKind(LowerAscii(TriperSuffix(name)))) {
      state.sFiles.resize(static_cast<size_t>(state.iFiles) + 1);
      state.sFiles[static_cast<size_t>(state.iFiles)] = folder + name;
      state.iFiles = Add16(state.iFiles, 1);
    }
    name = Dir();
  }
  if (state.iFiles == 0) {
    host.SetStatus(u"没有找到可转换的文本和图片文件！");
    EndRun(state, host);
    return false;
  }
  state.iFiles = Add16(state.iFiles, -1);
  return true;
}

Text ProgressText(int16_t last, int16_t i) {
  return u"总文件数 " + Decimal(int32_t{last} + 1) + u" 正在转换第 " + Decimal(int32_t{i} + 1) + u" 文件";
}

// The encoding of the page about to be written, from the options as they
// stand now: the user may switch them while the run goes on.
PageEncoding EncodingNow(RunHost& host) {
  if (host.Gb2312Chosen()) return PageEncoding::Gb2312;
  if (host.Utf8Chosen()) return PageEncoding::Utf8;
  return PageEncoding::NotChosen;
}

// The page of a picture declares the size a browser shows: an EXIF
// orientation of 5 to 8 turns the picture a quarter, so width and height swap.
Text PicturePage(const ImageProperty& probe, TextView charset, TextView title, TextView path) {
  int32_t width = probe.Width();
  int32_t height = probe.Height();
  if (probe.Orientation() >= 5 && probe.Orientation() <= 8) std::swap(width, height);
  return ComposePicturePage(charset, title, GetNameWithSuffix(path), width, height);
}

// Converts every collected file. Returns normally at every end but an error.
void Convert(RunState& state, RunHost& host, ImageProperty& probe) {
  const Text charset = host.Gb2312Chosen() ? Text(u"gb2312") : host.Utf8Chosen() ? Text(u"utf-8") : Text();
  const LineHook lineHook = [&state, &host] {
    if (state.bStop != kFalse) return false;
    host.PumpEvents();
    return true;
  };
  FileTable& files = FileTable::Instance();

  const int16_t last = state.iFiles;
  for (int16_t i = 0; i <= last; i = Add16(i, 1)) {
    const Text& p = state.sFiles[static_cast<size_t>(i)];
    host.FileStarted(p, int32_t{i} + 1, int32_t{last} + 1);
    host.SetStatus(ProgressText(last, i));
    const Text ext = LowerAscii(TriperSuffix(p));
    const Text title = GetName(p);
    const Text path = TriperName(p) + u".html";

    if (fileExist(path)) {
      state.sPrompt = u"文件 " + path + u" 已经存在！" + u"是否覆盖？" + Text(kCrLf);
      state.vAnswer = host.AskYesNo(state.sPrompt, Text(kWarningTitle));
      if (state.vAnswer != kIdYes) {
        host.SetStatus(u"停下来研究一下！");
        EndRun(state, host);
        return;
      }
    }
    host.PumpEvents();

    if (ext != kTextKind) {
      host.PumpEvents();
      probe.ReadImageInfo(p);
      state.sHtml = PicturePage(probe, charset, title, p);
      if (state.bStop != kFalse) {
        EndRun(state, host);
        return;
      }
    } else {
      state.iFileNo = files.FreeFile();
      TextReadResult read = ReadTextFile(p, state.iFileNo);
      switch (read.kind) {
        case TextReadResult::Empty:
          state.sHtml = ComposeEmptyTextPage(charset, title);
          break;
        case TextReadResult::Refused:
          host.ShowMessage(u"好超前的格式，处理不了，退出", kMbOk, u"提示");
          EndRun(state, host);
          return;
        case TextReadResult::Decoded: {
          state.sText = std::move(read.text);
          std::optional<Text> page =
              ComposeTextPageInPlace(charset, title, state.sText, lineHook, &state.lStart, &state.lPos);
          if (!page) {
            EndRun(state, host);
            return;
          }
          state.sHtml = std::move(*page);
          break;
        }
      }
    }

    state.iFileNo = files.FreeFile();
    const size_t lost = WritePage(path, state.iFileNo, state.sHtml, EncodingNow(host));
    if (lost > 0) host.CharactersLost(path, lost);
  }

  host.SetStatus(u"已经干完！");
  state.bStop = kTrue;
  host.ResetControls();
  host.Beep();
}

// The run's single handler: it tells the user, leaves no file open and makes
// the window ready for the next run.
void ReportError(RunState& state, RunHost& host, const RunError& error) {
  const Text message = error.Number() == err::kFileNotFound
                           ? u"找不到文件！" + Text(kCrLf) + host.FolderText()
                           : error.Description() + u" 错误 " + Decimal(error.Number());
  host.ShowMessage(message, kMbIconWarning, Text(kWarningTitle));
  try {
    FileTable::Instance().Close(state.iFileNo);
  } catch (const RunError&) {
    // The error being reported is the one the user needs; a failing close of
    // the same file adds nothing.
  }
  host.SetStatus(u"");
  host.Beep();
  host.ResetControls();
  state.bStop = kTrue;
}

}  // namespace

void RunConversion(RunState& state, RunHost& host) {
  try {
    ImageProperty probe;
    state.bStop = kFalse;
    host.LockControls();
    host.SetStopEnabled(true);
    host.SetStatus(u"请等待……");

    if (host.IncludeSubfolders()) {
      FindFiles(state, host, host.FolderText() + kSep, u"*.*");
      if (state.bStop != kFalse) {
        EndRun(state, host);
        return;
      }
    } else if (!CollectFlat(state, host, host.FolderText() + kSep)) {
      return;
    }
    Convert(state, host, probe);
  } catch (const RunError& error) {
    ReportError(state, host, error);
  } catch (const std::bad_alloc&) {
    // A text too big for memory ends the run like any other error, with the
    // system's own out-of-memory number, instead of ending the program.
    ReportError(state, host, MakeRunError(err::kOutOfMemory));
  } catch (const std::length_error&) {
    ReportError(state, host, MakeRunError(err::kOutOfMemory));
  }
}

}  // namespace quill
