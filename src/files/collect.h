#pragma once
// Collects the convertible files of a folder: the folder alone (the flat
// listing), or the folder and every folder below it, breadth-first (the walk).

#include <functional>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace quill {

// Called once for every listed entry, before the entry is looked at: the
// caller lets its events run there and answers false to stop the collection.
using CollectStep = std::function<bool()>;

// The full paths of the convertible files, in collection order (perhaps
// none), or nothing when a step answered stop. `folder` ends in the
// separator; every path begins with it. A folder that cannot be listed raises
// its RunError; a 32,768th file or folder raises error 6.
std::optional<std::vector<Text>> CollectFiles(TextView folder, bool subfolders, const CollectStep& step);

// The walk alone; the run passes "*.*" as `pattern`.
std::optional<std::vector<Text>> FindFiles(TextView startFolder, TextView pattern, const CollectStep& step);

}  // namespace quill
