#include "files/collect.h"

#include "files/kinds.h"
#include "files/listing.h"
#include "files/names.h"
#include "platform/int16.h"
#include "platform/run_error.h"

namespace quill {
namespace {

constexpr size_t kFirstPlaces = 1001;  // places 0 to 1000
constexpr size_t kGrowth = 100;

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

bool IsConvertibleName(TextView name) { return IsConvertibleKind(LowerAscii(TriperSuffix(name))); }

// The files of `folder` itself, in the listing's order.
std::optional<std::vector<Text>> ListFlat(TextView folder, const CollectStep& step) {
  std::vector<Text> files;
  int16_t count = 0;
  for (Text name = Dir(folder, kAttrFilesOnly); !name.empty(); name = Dir()) {
    if (!step()) return std::nullopt;
    if (IsConvertibleName(name)) {
      files.push_back(Text(folder) + name);
      count = Add16(count, 1);
    }
  }
  return files;
}

}  // namespace

std::optional<std::vector<Text>> FindFiles(TextView startFolder, TextView pattern, const CollectStep& step) {
  std::vector<Text> queue(kFirstPlaces);
  std::vector<Text> files(kFirstPlaces);

  int16_t head = 0;
  Store(queue, 0, Text(startFolder));
  int16_t tail = 1;
  int16_t count = 0;

  while (head < tail) {
    // A copy: the queue may be reallocated while this folder is listed.
    const Text folder = queue[static_cast<size_t>(head)];
    Text path = folder;  // the folder, then each entry's name after it
    // Links to files are collected only when they lead inside the start folder.
    for (Text name = Dir(folder + Text(pattern), kAttrWithFolders, startFolder); !name.empty(); name = Dir()) {
      if (!step()) return std::nullopt;
      path.resize(folder.size());
      path.append(name);
      if ((GetFileAttributes(path) & kAttrDirectory) == kAttrDirectory) {
        if (name != u"." && name != u"..") {
          GrowingOnError9(queue, files, [&] { Store(queue, tail, path + kSep); });
          tail = Add16(tail, 1);
        }
      } else if (IsConvertibleName(name)) {
        GrowingOnError9(queue, files, [&] { Store(files, count, Text(path)); });
        count = Add16(count, 1);
      }
    }
    head = Add16(head, 1);
  }
  files.resize(static_cast<size_t>(count));
  return files;
}

std::optional<std::vector<Text>> CollectFiles(TextView folder, bool subfolders, const CollectStep& step) {
  return subfolders ? FindFiles(folder, u"*.*", step) : ListFlat(folder, step);
}

}  // namespace quill
