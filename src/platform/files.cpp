#include "platform/files.h"

#include <algorithm>
#include <optional>

#include "platform/run_error.h"

namespace quill {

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
  files_[number] = mode == OpenMode::kBinaryRead ? sys::OpenForReading(path) : sys::OpenReplacement(path);
  failed_[number] = false;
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
  try {
    sys::Write(*file, bytes);
  } catch (...) {
    failed_[number] = true;
    throw;
  }
}

void FileTable::Close(int16_t number) {
  if (!IsOpen(number)) return;
  sys::FilePtr file = std::move(files_[number]);
  // A failed write was raised when it happened; the former file stays.
  if (!failed_[number]) sys::Commit(std::move(file));
}

void FileTable::Discard(int16_t number) {
  if (IsOpen(number)) files_[number].reset();
}

void FileTable::CloseAll() {
  std::optional<RunError> first;
  for (int16_t n = 1; n <= kMaxNumber; ++n) {
    try {
      Close(n);
    } catch (const RunError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

}  // namespace quill
