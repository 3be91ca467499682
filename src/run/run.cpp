#include "run/run.h"

#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/text_page.h"
#include "codec/write.h"
#include "files/collect.h"
#include "files/kinds.h"
#include "files/listing.h"
#include "files/names.h"
#include "page/page.h"
#include "page/reader_page.h"
#include "picture/image_property.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "run/index_plan.h"
#include "run/messages.h"
#include "run/reader_composer.h"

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

// The size a browser shows a picture at, which its page declares and an
// index scales down: an EXIF orientation of 5 to 8 turns the picture a
// quarter, so width and height swap.
void ShownSize(const ImageProperty& probe, int32_t& width, int32_t& height) {
  width = probe.Width();
  height = probe.Height();
  if (probe.Orientation() >= 5 && probe.Orientation() <= 8) std::swap(width, height);
}

// The streamed text page puts the text's CR of a CR LF where the page's line
// end begins.
static_assert(kLineEndMarkup.starts_with(kCrLf));

TextPageParts TextParts(TextView charset, TextView title) {
  return {BeginTextPage(charset, title), Text(kTextPageEnd), Text(kPairOfSpacesMarkup), Text(kLineEndMarkup)};
}

// The picture's page; `reader` is its page in the reading layout, without
// the picture.
Text PicturePage(const ImageProperty& probe, TextView charset, TextView title, TextView path,
                 const ReaderPageInfo* reader) {
  int32_t width = 0, height = 0;
  ShownSize(probe, width, height);
  if (reader != nullptr) return ComposeReaderPicturePage(*reader, GetNameWithSuffix(path), width, height);
  return ComposePicturePage(charset, title, GetNameWithSuffix(path), width, height);
}

// For each collected file, the pages of its kind (texts, or pictures) before
// and after it in its folder, in the run's order, by file name; empty where
// there is none.
std::vector<std::pair<Text, Text>> Neighbours(const std::vector<Text>& files) {
  std::vector<std::pair<Text, Text>> neighbours(files.size());
  std::map<std::pair<Text, bool>, size_t> lastInFolder;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::pair<Text, bool> key{files[i].substr(0, files[i].find_last_of(kSep) + 1),
                                    LowerAscii(TriperSuffix(files[i])) == kTextKind};
    if (const auto before = lastInFolder.find(key); before != lastInFolder.end()) {
      neighbours[i].first = GetNameWithSuffix(PagePathOf(files[before->second]));
      neighbours[before->second].second = GetNameWithSuffix(PagePathOf(files[i]));
    }
    lastInFolder[key] = i;
  }
  return neighbours;
}

PageReport::Picture FactsOf(const ImageProperty& probe) {
  return {probe.ImageType(), probe.Width(), probe.Height(), probe.Orientation()};
}

// True when the page stands and was modified at or after its source.
bool PageIsCurrent(TextView source, TextView page) {
  const std::optional<FileTime> pageTime = ModifiedTime(page);
  const std::optional<FileTime> sourceTime = ModifiedTime(source);
  return pageTime && sourceTime && *pageTime >= *sourceTime;
}

// The size of the page at `path`, for the report of a page not written (no
// encoding chosen); none when it cannot be asked, which is no reason to end
// a run.
std::optional<int64_t> SizeOf(TextView path) {
  try {
    return FileLen(path);
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// True when the file at `path` holds exactly the bytes `page` would be
// written as; any failure to read it is a difference.
bool HoldsPage(TextView path, TextView page, PageEncoding encoding) {
  std::string bytes;
  switch (encoding) {
    case PageEncoding::Gb2312: bytes = EncodeAnsiPage(page); break;
    case PageEncoding::Utf8: bytes = std::string(EncodeUtf8Page(page).View()); break;
    case PageEncoding::NotChosen: return false;
  }
  FileTable& files = FileTable::Instance();
  const int16_t number = files.FreeFile();
  try {
    files.Open(number, path, OpenMode::kBinaryRead);
    std::string held;
    if (files.Length(number) == static_cast<int64_t>(bytes.size())) {
      held.resize(bytes.size());
      files.ReadAll(number, std::span<char>(held.data(), held.size()));
    }
    files.Close(number);
    return held.size() == bytes.size() && held == bytes;
  } catch (const RunError&) {
    try {
      files.Close(number);
    } catch (const RunError&) {
    }
    return false;
  }
}

// How many pages came to what, for the status texts.
struct RunCounts {
  int32_t written = 0, replaced = 0, unchanged = 0, skipped = 0, wouldWrite = 0, wouldReplace = 0;
};

// What a page the run wrote under `fileNo` came to (`wrote`: a page was
// written at all, which no chosen encoding leaves undone): a page that held
// every byte of the new one already was kept as it was.
PageReport::Action WrittenAction(bool existed, bool wrote, int16_t fileNo) {
  if (wrote && FileTable::Instance().KeptFormer(fileNo)) return PageReport::Action::Unchanged;
  return existed ? PageReport::Action::Replaced : PageReport::Action::Written;
}

// One run with its options and what it gathers on the way.
struct Conversion {
  RunState& state;
  RunHost& host;
  const RunOptions& options;
  ImageProperty& probe;
  Text root;  // the folder followed by the separator
  RunCounts counts;
  std::vector<IndexedPage> indexed;  // with an index: the pages so far
  std::set<Text> wouldWrite;         // a dry run: the pages it would have written
  bool replaceAll = false;           // the answer YesToAll: no more questions in this run
  // The index pages' name: the option's, and in the reading layout the
  // default one without it, as the contents pages every reader page links to.
  std::optional<Text> indexName =
      options.reader && !options.indexName ? std::optional<Text>(kDefaultIndexPage) : options.indexName;
  // In the reading layout, the folders whose contents page takes another
  // name, because a page of the folder has the index pages' name.
  std::map<Text, Text> contentsAside = {};

  // A reader page's name of its folder's contents page.
  Text ContentsOf(const Text& source) const {
    const Text folder = source.substr(0, source.find_last_of(kSep) + 1);
    const auto aside = contentsAside.find(folder);
    return aside == contentsAside.end() ? *indexName : aside->second;
  }

  void Count(PageReport::Action action) {
    switch (action) {
      case PageReport::Action::Written: ++counts.written; break;
      case PageReport::Action::Replaced: ++counts.replaced; break;
      case PageReport::Action::Unchanged: ++counts.unchanged; break;
      case PageReport::Action::Skipped: ++counts.skipped; break;
      case PageReport::Action::WouldWrite: ++counts.wouldWrite; break;
      case PageReport::Action::WouldReplace: ++counts.wouldReplace; break;
    }
  }

  void Settle(const PageReport& report) {
    Count(report.action);
    host.PageSettled(report);
  }

  // Notes a page for the indexes; a picture's size is the probe's last.
  void Remember(const Text& source, const Text& page, bool picture) {
    if (!indexName) return;
    IndexedPage entry{source, page, picture, 0, 0};
    if (picture) ShownSize(probe, entry.width, entry.height);
    indexed.push_back(std::move(entry));
  }

  // A page left as it stands, or not written in a dry run. Nothing else
  // lets the events run for it, so a stop request is seen here; false when
  // it was, with the run ended.
  bool SettleWithoutWriting(const PageReport& report, bool picture) {
    Remember(report.source, report.page, picture);
    Settle(report);
    host.PumpEvents();
    if (state.bStop == kFalse) return true;
    EndRun(state, host);
    return false;
  }

  // The question before an existing page is replaced; false after the
  // answer No, with the run ended. After YesToAll the run asks no more: every
  // later page is replaced as if the user had answered Yes.
  bool MayReplace(const Text& path) {
    if (replaceAll) return true;
    state.sPrompt = u"文件 " + path + u" 已经存在！" + u"是否覆盖？" + Text(kCrLf);
    state.vAnswer = host.AskYesNoAll(state.sPrompt, Text(msg::kWarningTitle));
    replaceAll = state.vAnswer == Answer::YesToAll;
    if (state.vAnswer == Answer::Yes || replaceAll) return true;
    host.SetStatus(Text(msg::kDeclined));
    EndRun(state, host);
    return false;
  }

  // The `i`th file's page in the reading layout, its own text aside.
  ReaderPageInfo ReaderInfo(const Text& charset, const Text& title, int16_t i,
                            const std::vector<std::pair<Text, Text>>& neighbours) const {
    if (!options.reader) return {};
    const auto& [previous, next] = neighbours[static_cast<size_t>(i)];
    return {charset, title, false, previous, next, ContentsOf(state.sFiles[static_cast<size_t>(i)])};
  }

  End Convert();
  End DryRun();
  End Indexes(TextView charset);
};

// Converts every collected file. Returns how the run ended at every end but
// an error.
End Conversion::Convert() {
  const Text charset = host.Gb2312Chosen() ? Text(u"gb2312") : host.Utf8Chosen() ? Text(u"utf-8") : Text();
  const TextPageCalls textCalls{[this] {
                                  if (state.bStop != kFalse) return false;
                                  host.PumpEvents();
                                  return true;
                                },
                                [this] { return EncodingNow(host); }, &state.lStart, &state.lPos,
                                options.textForm};
  FileTable& files = FileTable::Instance();
  const std::vector<std::pair<Text, Text>> neighbours =
      options.reader ? Neighbours(state.sFiles) : std::vector<std::pair<Text, Text>>();

  const int16_t last = state.iFiles;
  for (int16_t i = 0; i <= last; i = Add16(i, 1)) {
    const Text& p = state.sFiles[static_cast<size_t>(i)];
    host.FileStarted(p, int32_t{i} + 1, int32_t{last} + 1);
    host.SetStatus(options.update ? ProgressText(last, i) + msg::SkippedSoFar(counts.skipped) : ProgressText(last, i));
    const Text ext = LowerAscii(TriperSuffix(p));
    const Text title = GetName(p);
    const Text path = PagePathOf(p);
    const bool picture = ext != kTextKind;
    PageReport report{picture ? PageReport::Kind::Picture : PageReport::Kind::TextFile, PageReport::Action::Written,
                      p, path, std::nullopt, std::nullopt, std::nullopt};

    if (options.update && PageIsCurrent(p, path)) {
      report.action = PageReport::Action::Skipped;
      // An index shows the picture at its size, so it is probed all the same.
      if (picture && indexName) {
        probe.ReadImageInfo(p);
        report.picture = FactsOf(probe);
      }
      if (!SettleWithoutWriting(report, picture)) return End::Stopped;
      continue;
    }

    const bool existed = fileExist(path);
    if (existed && !MayReplace(path)) return End::Declined;
    host.PumpEvents();

    size_t lost = 0;
    if (picture) {
      host.PumpEvents();
      probe.ReadImageInfo(p);
      report.picture = FactsOf(probe);
      const ReaderPageInfo info = ReaderInfo(charset, title, i, neighbours);
      state.sHtml = PicturePage(probe, charset, title, p, options.reader ? &info : nullptr);
      if (state.bStop != kFalse) {
        EndRun(state, host);
        return End::Stopped;
      }
      state.iFileNo = files.FreeFile();
      int64_t bytes = 0;
      lost = WritePage(path, state.iFileNo, state.sHtml, EncodingNow(host), &bytes);
      if (bytes > 0) report.bytes = bytes;
    } else {
      // Read, composed and written piece by piece: neither the text nor its
      // page is ever whole in memory.
      state.sHtml.clear();
      state.iFileNo = files.FreeFile();
      std::optional<ReaderComposer> reader;
      TextPageCalls calls = textCalls;
      if (options.reader) calls.composer = &reader.emplace(ReaderInfo(charset, title, i, neighbours));
      const TextPageResult text = WriteTextPage(p, state.iFileNo, path, TextParts(charset, title), calls);
      switch (text.kind) {
        case TextPageResult::Refused:
          host.ShowMessage(Text(msg::kRefusedFormat), MessageKind::Plain, Text(msg::kNoticeTitle));
          EndRun(state, host);
          return End::Refused;
        case TextPageResult::Stopped:
          EndRun(state, host);
          return End::Stopped;
        case TextPageResult::Written:
          break;
      }
      if (text.pageNo != 0) state.iFileNo = text.pageNo;
      if (text.form != TextForm::None) {
        report.form = text.form;
        report.choice = text.choice;
      }
      lost = text.lost;
      report.bytes = text.bytes;
    }

    if (lost > 0) host.CharactersLost(path, lost);
    report.action = WrittenAction(existed, report.bytes.has_value(), state.iFileNo);
    if (!report.bytes) report.bytes = SizeOf(path);
    Remember(p, path, picture);
    Settle(report);
  }

  if (indexName) {
    if (const End end = Indexes(charset); end != End::Done) return end;
  }

  Text done(msg::kDone);
  if (options.update) done += msg::SkippedSoFar(counts.skipped);
  if (options.tellUnchanged && counts.unchanged > 0) done += msg::UnchangedPages(counts.unchanged);
  host.SetStatus(done);
  state.bStop = kTrue;
  host.ResetControls();
  host.Beep();
  return End::Done;
}

// Settles every collected file as the run would, touching nothing: no
// question, no page, no status per file.
End Conversion::DryRun() {
  const Text charset = host.Gb2312Chosen() ? Text(u"gb2312") : host.Utf8Chosen() ? Text(u"utf-8") : Text();
  for (const Text& p : state.sFiles) {
    const Text path = PagePathOf(p);
    const bool picture = LowerAscii(TriperSuffix(p)) != kTextKind;
    PageReport report{picture ? PageReport::Kind::Picture : PageReport::Kind::TextFile,
                      PageReport::Action::WouldWrite, p, path, std::nullopt, std::nullopt, std::nullopt};
    // A page this run would have written stands when a later source that
    // shares it comes, newer than that source.
    const bool planned = wouldWrite.contains(path);
    if (options.update && (planned || PageIsCurrent(p, path))) {
      report.action = PageReport::Action::Skipped;
    } else {
      if (planned || fileExist(path)) report.action = PageReport::Action::WouldReplace;
      wouldWrite.insert(path);
    }
    if (picture && indexName) {
      // Only for the preview's size: a picture that cannot be read now is
      // the real run's error, when its turn comes.
      try {
        probe.ReadImageInfo(p);
        report.picture = FactsOf(probe);
      } catch (const RunError&) {
        probe = ImageProperty();
      }
    }
    if (!SettleWithoutWriting(report, picture)) return End::Stopped;
  }
  if (indexName) {
    if (const End end = Indexes(charset); end != End::Done) return end;
  }
  host.SetStatus(msg::DryRunSummary(counts.wouldWrite, counts.wouldReplace, counts.skipped));
  state.bStop = kTrue;
  host.ResetControls();
  host.Beep();
  return End::Done;
}

// The index pages, after every file: each existing one is treated like an
// existing page. With update, an index that already holds exactly what it
// would be written as is left as it stands: its content follows from the
// names and sizes it lists, which no modification time tells.
End Conversion::Indexes(TextView charset) {
  const std::vector<PlannedIndex> plan = PlanIndexes(root, indexed, *indexName, contentsAside);
  const auto count = static_cast<int32_t>(plan.size());
  int32_t number = 0;
  FileTable& files = FileTable::Instance();
  for (const PlannedIndex& index : plan) {
    ++number;
    const Text page = options.reader ? ComposeReaderContentsPage(charset, index.title, index.entries)
                                     : ComposeIndexPage(charset, index.title, index.entries);
    PageReport report{PageReport::Kind::Index, PageReport::Action::Written, index.folder, index.path,
                      std::nullopt, std::nullopt, std::nullopt};
    if (!options.dryRun) {
      host.IndexStarted(index.path);
      host.SetStatus(msg::IndexProgress(count, number));
    }
    const bool existed = fileExist(index.path) || wouldWrite.contains(index.path);
    if (existed && options.update && HoldsPage(index.path, page, EncodingNow(host))) {
      report.action = PageReport::Action::Skipped;
    } else if (options.dryRun) {
      report.action = existed ? PageReport::Action::WouldReplace : PageReport::Action::WouldWrite;
    } else {
      if (existed && !MayReplace(index.path)) return End::Declined;
      host.PumpEvents();
      if (state.bStop != kFalse) {
        EndRun(state, host);
        return End::Stopped;
      }
      state.iFileNo = files.FreeFile();
      int64_t bytes = 0;
      const size_t lost = WritePage(index.path, state.iFileNo, page, EncodingNow(host), &bytes);
      if (lost > 0) host.CharactersLost(index.path, lost);
      report.action = WrittenAction(existed, bytes > 0, state.iFileNo);
      report.bytes = bytes > 0 ? std::optional<int64_t>(bytes) : SizeOf(index.path);
    }
    Settle(report);
  }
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

// Collects, then converts, or settles every file without converting in a
// dry run.
RunOutcome Conduct(Conversion& run) {
  RunState& state = run.state;
  RunHost& host = run.host;
  try {
    state.bStop = kFalse;
    host.LockControls();
    host.SetStopEnabled(true);
    host.SetStatus(Text(msg::kWait));

    // Each listed entry lets the window's events run, so Stop acts at once.
    const CollectStep step = [&state, &host] {
      host.PumpEvents();
      return state.bStop == kFalse;
    };
    run.root = host.FolderText() + kSep;
    std::optional<std::vector<Text>> files = CollectFiles(run.root, host.IncludeSubfolders(), step);
    if (!files) {
      EndRun(state, host);
      return {End::Stopped, std::nullopt};
    }
    if (files->empty()) {
      host.SetStatus(Text(msg::kNothingFound));
      EndRun(state, host);
      return {End::NothingToConvert, std::nullopt};
    }
    // A source whose page is the index page of its folder: neither could
    // stand, so the run refuses before it writes anything. A contents page
    // takes another name instead: the pages link to it by that name.
    if (run.options.reader) {
      run.contentsAside = ContentsNamesAside(*files, *run.indexName);
    } else if (run.indexName) {
      if (const Text* source = SourceClashingWithIndex(*files, *run.indexName)) {
        const Text folder = source->substr(0, source->find_last_of(kSep) + 1);
        throw RunError(err::kFileAlreadyExists, u"Quillmere",
                       msg::IndexClash(folder + *run.indexName, *source));
      }
    }
    state.sFiles = std::move(*files);
    state.iFiles = To16(static_cast<int64_t>(state.sFiles.size()) - 1);
    return {run.options.dryRun ? run.DryRun() : run.Convert(), std::nullopt};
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

RunOutcome RunConversion(RunState& state, RunHost& host, const RunOptions& options) {
  TakePassedOverLinks();  // what earlier listings noted is not this run's
  SetLeftoverRemoval(!options.dryRun);
  ImageProperty probe;
  Conversion run{state, host, options, probe, {}, {}, {}, {}};
  const RunOutcome outcome = Conduct(run);
  host.LinksPassedOver(ConvertibleLinksPassedOver());
  return outcome;
}

void RequestStop(RunState& state, RunHost& host) {
  state.bStop = kTrue;
  host.ShowMessage(Text(msg::kStopped), MessageKind::Warning, Text(msg::kWarningTitle));
  host.SetStatus(Text(msg::kStopped));
}

}  // namespace quill
