#pragma once
// What the file table asks of the system: one open file, for reading or as
// the replacement of a path. Each system has its own implementation; the
// table's numbering and its error policy are shared and live in files.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/text.h"

namespace quill::sys {

// An open file of this system, defined by each implementation.
class File;

// Dropping a file closes it; a replacement not yet committed is discarded,
// so the path keeps what stood there. Never raises.
struct FileCloser {
  void operator()(File* file) const noexcept;
};
using FilePtr = std::unique_ptr<File, FileCloser>;

// An existing regular file, from its first byte (75 for anything else, so a
// pipe or a device cannot hang a run).
FilePtr OpenForReading(TextView path);

// A new file that is to take the place of `path` when it is committed. What
// stands at the path must be a regular file with one name that this user may
// replace (75, or the system's error); nothing is changed until the commit.
// The new file itself is made with the first write (or the commit), so that
// a replacement that turns out to be the former file's bytes makes none.
// `readFormer`: the file that stands there is opened for reading too, for
// FormerLength, ReadFormer and KeepFormer.
FilePtr OpenReplacement(TextView path, bool readFormer);

// The length of the file a replacement is to replace, as it was when the
// replacement was opened, when that file can be read for a comparison; none
// for a new file, or one that could not be opened for reading.
std::optional<int64_t> FormerLength(const File& file);

// Reads the former file as ReadAt reads an open file.
size_t ReadFormer(const File& file, int64_t offset, std::span<char> bytes);

// When the former file still stands at the path just as it was when the
// replacement was opened, sets its modification time to now and gives true:
// it stays in place of the replacement, which the caller then drops. False
// when anything of that fails; the replacement is committed as usual then.
bool KeepFormer(File& file);

int64_t Length(const File& file);

// Reads at `offset` until `bytes` is full or the file ends; gives how many
// bytes were read.
size_t ReadAt(const File& file, int64_t offset, std::span<char> bytes);

// Writes all of `bytes` after what was written so far; raises on failure.
void Write(File& file, std::string_view bytes);

// Closes the file. A replacement takes its path's place; when that fails,
// the former file stays and the failure is raised.
void Commit(FilePtr file);

}  // namespace quill::sys
