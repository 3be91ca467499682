#include "run/run.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "codec/decode.h"
#include "codec/write.h"
#include "files/collect.h"
#include "files/kinds.h"
#include "files/listing.h"
#include "files/names.h"
#include "page/page.h"
#include "picture/image_property.h"
#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "run/messages.h"

namespace quill {
namespace {

using End = RunOutcome::End;

// Every early end but the error handler: the window is ready again, the beep
// tells the user, and no run is active any more.
void EndRun(RunState& state, RunHost& host) {
  host.ResetControls();
  host.Beep();
  state.bStop = kTrue;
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

// Converts every collected file. Returns how the run ended at every end but
// an error.
End Convert(RunState& state, RunHost& host, ImageProperty& probe) {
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
      state.vAnswer = host.AskYesNo(state.sPrompt, Text(msg::kWarningTitle));
      if (state.vAnswer != Answer::Yes) {
        host.SetStatus(Text(msg::kDeclined));
        EndRun(state, host);
        return End::Declined;
      }
    }
    host.PumpEvents();

    if (ext != kTextKind) {
      host.PumpEvents();
      probe.ReadImageInfo(p);
      state.sHtml = PicturePage(probe, charset, title, p);
      if (state.bStop != kFalse) {
        EndRun(state, host);
        return End::Stopped;
      }
    } else {
      state.iFileNo = files.FreeFile();
      TextReadResult read = ReadTextFile(p, state.iFileNo);
      switch (read.kind) {
        case TextReadResult::Empty:
          state.sHtml = ComposeEmptyTextPage(charset, title);
          break;
        case TextReadResult::Refused:
          host.ShowMessage(Text(msg::kRefusedFormat), MessageKind::Plain, Text(msg::kNoticeTitle));
          EndRun(state, host);
          return End::Refused;
        case TextReadResult::Decoded: {
          state.sText = std::move(read.text);
          std::optional<Text> page =
              ComposeTextPage(charset, title, state.sText, lineHook, &state.lStart, &state.lPos);
          if (!page) {
            EndRun(state, host);
            return End::Stopped;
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

  host.SetStatus(Text(msg::kDone));
  state.bStop = kTrue;
  host.ResetControls();
  host.Beep();
  return End::Done;
}

// The run's single handler: it tells the user, leaves no file open and makes
// the window ready for the next run.
RunOutcome ReportError(RunState& state, RunHost& host, const RunError& error) {
  const Text message = error.Number() == err::kFileNotFound
                           ? Text(msg::kFileNotFound) + Text(kCrLf) + host.FolderText()
                           : error.Description() + u" 错误 " + Decimal(error.Number());
  host.ShowMessage(message, MessageKind::Warning, Text(msg::kWarningTitle));
  // A page still open here is dropped: the former page stays.
  FileTable::Instance().Discard(state.iFileNo);
  host.SetStatus(u"");
  host.Beep();
  host.ResetControls();
  state.bStop = kTrue;
  return {End::Failed, error};
}

// The links to convertible files that the listings of this run passed over
// because they lead out of the chosen folder.
std::vector<Text> ConvertibleLinksPassedOver() {
  std::vector<Text> links = TakePassedOverLinks();
  std::erase_if(links, [](const Text& link) { return !IsConvertibleKind(LowerAscii(TriperSuffix(link))); });
  return links;
}

// The run from its first step to any of its ends.
RunOutcome CollectAndConvert(RunState& state, RunHost& host) {
  try {
    ImageProperty probe;
    state.bStop = kFalse;
    host.LockControls();
    host.SetStopEnabled(true);
    host.SetStatus(Text(msg::kWait));

    // Each listed entry lets the window's events run, so Stop acts at once.
    const CollectStep step = [&state, &host] {
      host.PumpEvents();
      return state.bStop == kFalse;
    };
    std::optional<std::vector<Text>> files = CollectFiles(host.FolderText() + kSep, host.IncludeSubfolders(), step);
    if (!files) {
      EndRun(state, host);
      return {End::Stopped, std::nullopt};
    }
    if (files->empty()) {
      host.SetStatus(Text(msg::kNothingFound));
      EndRun(state, host);
      return {End::NothingToConvert, std::nullopt};
    }
    state.sFiles = std::move(*files);
    state.iFiles = To16(static_cast<int64_t>(state.sFiles.size()) - 1);
    return {Convert(state, host, probe), std::nullopt};
  } catch (const RunError& error) {
    return ReportError(state, host, error);
  } catch (const std::bad_alloc&) {
    // A text too big for memory ends the run like any other error, with the
    // system's own out-of-memory number, instead of ending the program.
    return ReportError(state, host, MakeRunError(err::kOutOfMemory));
  } catch (const std::length_error&) {
    return ReportError(state, host, MakeRunError(err::kOutOfMemory));
  }
}

}  // namespace

RunOutcome RunConversion(RunState& state, RunHost& host) {
  TakePassedOverLinks();  // what earlier listings noted is not this run's
  const RunOutcome outcome = CollectAndConvert(state, host);
  host.LinksPassedOver(ConvertibleLinksPassedOver());
  return outcome;
}

void RequestStop(RunState& state, RunHost& host) {
  state.bStop = kTrue;
  host.ShowMessage(Text(msg::kStopped), MessageKind::Warning, Text(msg::kWarningTitle));
  host.SetStatus(Text(msg::kStopped));
}

}  // namespace quill
