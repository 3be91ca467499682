#pragma once
// Files are opened and closed under small positive numbers, as the run and the
// readers expect: the run takes the lowest free number just before each open.
// Every failure is a RunError; a failed write, flush or close is never passed
// over, so a full disk cannot look like success.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill {

enum class OpenMode {
  kBinaryRead,   // an existing file, from its first byte
  kTextOutput,   // created, or emptied when it exists
  kBinaryWrite,  // created, or its former content discarded
};

class FileTable {
 public:
  static constexpr int16_t kMaxNumber = 255;

  // The one table of the process: the run, the readers and the writers share it.
  static FileTable& Instance();

  FileTable() { fds_.fill(-1); }
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The lowest number under which no file is open (error 67 when all are used).
  int16_t FreeFile() const;
  bool IsOpen(int16_t number) const;

  // Opens `path` under `number` (error 52 for a number out of range, 55 when it
  // is in use, the system's error mapped otherwise). Reading refuses anything
  // but a regular file, so a pipe or a device cannot hang a run; writing does
  // not follow a symbolic link at the last component, so a page can never be
  // created somewhere else through a dangling link.
  void Open(int16_t number, TextView path, OpenMode mode);

  // The length in bytes of the file open under `number`.
  int64_t Length(int16_t number) const;

  // Fills `bytes` with one read from the file's first byte (zeros past its end).
  void ReadAll(int16_t number, std::span<char> bytes) const;
  // The same from `offset` on.
  void ReadAt(int16_t number, int64_t offset, std::span<char> bytes) const;

  // Writes all of `bytes` after what this number has written so far.
  void Write(int16_t number, std::string_view bytes);

  // Closes the file under `number`; nothing happens when none is open there.
  void Close(int16_t number);

  // Closes every open file, then raises the first failure, if any.
  void CloseAll();

 private:
  int Fd(int16_t number) const;
  std::array<int, kMaxNumber + 1> fds_;
};

// The length of the file at `path`, without opening it: 53 or 76 when there is
// no such file.
int64_t FileLen(TextView path);

}  // namespace quill
