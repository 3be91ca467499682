/*
 * Keeps the program's open files under numbers 1 to kMaxNumber, each opened either for binary
 * reading or as a replacement for the file at its path. When comparison is on and a former file
 * exists, every write is checked against the former bytes at the same offset. The first write that
 * matches is held in memory rather than written. Close then keeps the former file if everything
 * written matched it over its full length. Otherwise it writes any held bytes and commits the new
 * file.
 */
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/run_error.h"
#include "platform/system_file.h"

namespace quill {
namespace {

// Read only at Open, so changing it leaves files that are already open as they are.
bool g_compare = true;

}  // namespace

void CompareWithFormerFiles(bool on) { g_compare = on; }

FileTable& FileTable::Instance() {
  static FileTable table;
  return table;
}

FileTable::~FileTable() {
  for (int16_t n = 1; n <= kMaxNumber; ++n) Discard(n);
}

int16_t FileTable::FreeFile() const {
  for (int16_t n = 1; n <= kMaxNumber; ++n) {
    if (!files_[n]) return n;
  }
  Raise(err::kTooManyFiles);
}

bool FileTable::IsOpen(int16_t number) const {
  return number >= 1 && number <= kMaxNumber && files_[number] != nullptr;
}

sys::File* FileTable::Get(int16_t number) const {
  if (!IsOpen(number)) Raise(err::kBadFileNameOrNumber);
  return files_[number].get();
}

void FileTable::Open(int16_t number, TextView path, OpenMode mode) {
  if (number < 1 || number > kMaxNumber) Raise(err::kBadFileNameOrNumber);
  if (files_[number]) Raise(err::kFileAlreadyOpen);
  files_[number] =
      mode == OpenMode::kBinaryRead ? sys::OpenForReading(path) : sys::OpenReplacement(path, g_compare);
  failed_[number] = false;
  kept_[number] = false;
  comparisons_[number] = {};
  comparisons_[number].on =
      g_compare && mode != OpenMode::kBinaryRead && sys::FormerLength(*files_[number]).has_value();
}

bool FileTable::KeptFormer(int16_t number) const {
  return number >= 1 && number <= kMaxNumber && !files_[number] && kept_[number];
}

bool FileTable::SameAsFormer(const sys::File& file, int64_t offset, std::string_view bytes) {
  // Only reached with comparison on, which Open allows only when FormerLength has a value. A write
  // that runs past the former length cannot match.
  if (offset + static_cast<int64_t>(bytes.size()) > *sys::FormerLength(file)) return false;
  // Read in pieces, so the former file never stands whole in memory.
  constexpr size_t kPiece = size_t{1} << 20;
  try {
    while (!bytes.empty()) {
      const size_t n = std::min(bytes.size(), kPiece);
      scratch_.resize(n);
      if (sys::ReadFormer(file, offset, std::span<char>(scratch_.data(), n)) != n ||
          std::memcmp(scratch_.data(), bytes.data(), n) != 0) {
        return false;
      }
      offset += static_cast<int64_t>(n);
      bytes.remove_prefix(n);
    }
  } catch (const RunError&) {
    // A failed read of the former file counts as a difference, not as an error of the write.
    return false;
  }
  return true;
}

int64_t FileTable::Length(int16_t number) const { return sys::Length(*Get(number)); }

void FileTable::ReadAll(int16_t number, std::span<char> bytes) const { ReadAt(number, 0, bytes); }

void FileTable::ReadAt(int16_t number, int64_t offset, std::span<char> bytes) const {
  const size_t got = sys::ReadAt(*Get(number), offset, bytes);
  // The file shrank since its length was taken: the rest reads as zeros,
  // never as whatever the buffer held before.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), '\0');
}

void FileTable::Write(int16_t number, std::string_view bytes) {
  sys::File* file = Get(number);
  Comparison& c = comparisons_[number];
  try {
    if (c.on) {
      const bool first = c.written == 0 && !c.held;
      // Once a difference is seen, same stays false and the && skips any further reads of the
      // former file.
      c.same = c.same && SameAsFormer(*file, c.written, bytes);
      c.written += static_cast<int64_t>(bytes.size());
      // The first write, when it matches, waits in memory: if the file ends
      // with it, no new file is ever made.
      if (first && c.same) {
        c.held.emplace(bytes);
        return;
      }
      // A later write first releases the held bytes, so the file gets them in order. Example:
      // matching writes "ab" then "cd" hold "ab", then write "ab" and "cd".
      if (c.held) {
        sys::Write(*file, *c.held);
        c.held.reset();
      }
    }
    sys::Write(*file, bytes);
  } catch (...) {
    failed_[number] = true;
    throw;
  }
}

void FileTable::Close(int16_t number) {
  if (!IsOpen(number)) return;
  sys::FilePtr file = std::move(files_[number]);
  // The slot is emptied before anything can raise, so the number is free again whatever happens.
  Comparison c = std::exchange(comparisons_[number], {});
  // A failed write was raised when it happened; the former file stays.
  if (failed_[number]) return;
  // Example: a 10-byte former file and matching writes of 4 and 6 bytes give written 10, so the
  // former file is kept. If KeepFormer returns false, the new file is committed instead.
  if (c.on && c.same && c.written == *sys::FormerLength(*file) && sys::KeepFormer(*file)) {
    kept_[number] = true;
    return;
  }
  if (c.held) sys::Write(*file, *c.held);
  sys::Commit(std::move(file));
}

// Drops the file without Commit and leaves kept_ and failed_ as they are.
void FileTable::Discard(int16_t number) {
  if (!IsOpen(number)) return;
  files_[number].reset();
  comparisons_[number] = {};
}

void FileTable::CloseAll() {
  std::optional<RunError> first;
  for (int16_t n = 1; n <= kMaxNumber; ++n) {
    try {
      Close(n);
    } catch (const RunError& e) {
      // Only the first error is kept; the later numbers are still closed.
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

}  // namespace quill
