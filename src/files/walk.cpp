#include "files/walk.h"

#include <vector>

#include "files/listing.h"
#include "files/names.h"
#include "platform/int16.h"
#include "platform/run_error.h"
#include "run/kinds.h"

namespace quill {
namespace {

constexpr size_t kFirstPlaces = 1001;  // places 0 to 1000
constexpr size_t kGrowth = 100;

const TextView kNothingFound = u"没有找到可转换的文本和图片文件！";

// The lists keep a fixed number of places: a store past the last one is
// error 9, never a silent growth.
void Store(std::vector<Text>& list, int16_t place, Text value) {
  if (place < 0 || static_cast<size_t>(place) >= list.size()) Raise(err::kSubscriptOutOfRange);
  list[static_cast<size_t>(place)] = std::move(value);
}

// Performs `statement`; on error 9 grows the folder queue and the file list
// together by 100 places and performs it again. Every other error goes to the
// caller unchanged.
template <class Statement>
void GrowingOnError9(std::vector<Text>& queue, std::vector<Text>& files, Statement statement) {
  for (;;) {
    try {
      statement();
      return;
    } catch (const RunError& e) {
      if (e.Number() != err::kSubscriptOutOfRange) throw;
      queue.resize(queue.size() + kGrowth);
      files.resize(files.size() + kGrowth);
    }
  }
}

}  // namespace

void FindFiles(RunState& state, RunHost& host, TextView startFolder, TextView pattern) {
  std::vector<Text> queue(kFirstPlaces);
  state.sFiles.assign(kFirstPlaces, Text());

  int16_t head = 0;
  Store(queue, 0, Text(startFolder));
  int16_t tail = 1;
  state.iFiles = 0;

  while (head < tail) {
    // A copy: the queue may be reallocated while this folder is listed.
    const Text folder = queue[static_cast<size_t>(head)];
    Text path = folder;  // the folder, then each entry's name after it
    // Links to files are collected only when they lead inside the start folder.
    Text name = Dir(folder + Text(pattern), kAttrWithFolders, startFolder);
    while (!name.empty()) {
      host.PumpEvents();
      if (state.bStop != kFalse) return;
      path.resize(folder.size());
      path.append(name);
      if ((GetFileAttributes(path) & kAttrDirectory) == kAttrDirectory) {
        if (name != u"." && name != u"..") {
          GrowingOnError9(queue, state.sFiles, [&] { Store(queue, tail, path + kSep); });
          tail = Add16(tail, 1);
        }
      } else if (IsConvertibleKind(LowerAscii(TriperSuffix(name)))) {
        GrowingOnError9(queue, state.sFiles, [&] { Store(state.sFiles, state.iFiles, Text(path)); });
        state.iFiles = Add16(state.iFiles, 1);
      }
      name = Dir();
    }
    head = Add16(head, 1);
  }

  if (state.iFiles == 0) {
    host.SetStatus(Text(kNothingFound));
    state.bStop = kTrue;
    return;
  }
  state.iFiles = Add16(state.iFiles, -1);
  state.sFiles.resize(static_cast<size_t>(state.iFiles) + 1);
}

}  // namespace quill
