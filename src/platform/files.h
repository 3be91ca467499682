#pragma once
// Files are opened and closed under small positive numbers, as the run and the
// readers expect: the run takes the lowest free number just before each open.
// Every failure is a RunError; a failed write, flush or close is never passed
// over, so a full disk cannot look like success.
//
// A file opened for writing is never written in place: its content goes to a
// new hidden file in the same folder, which takes the path's place when it is
// closed without error. So the path holds the whole former file or
// the whole new one at every moment, whether the disk fills up, the process is
// killed or the system goes down.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_file.h"
#include "platform/text.h"

namespace quill {

enum class OpenMode {
  kBinaryRead,   // an existing file, from its first byte
  kTextOutput,   // created, or its former content replaced when it is closed
  kBinaryWrite,  // the same
};

class FileTable {
 public:
  static constexpr int16_t kMaxNumber = 255;

  // The one table of the process: the run, the readers and the writers share it.
  static FileTable& Instance();

  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The lowest number under which no file is open (error 67 when all are used).
  int16_t FreeFile() const;
  bool IsOpen(int16_t number) const;

  // Opens `path` under `number` (error 52 for a number out of range, 55 when it
  // is in use, the system's error mapped otherwise). Reading refuses anything
  // but a regular file, so a pipe or a device cannot hang a run. Writing
  // refuses (75) anything at the path but a regular file with no other name,
  // never follows a link there, and needs write permission for the file that
  // stands there and for its folder; what is written stays beside the path
  // until Close.
  void Open(int16_t number, TextView path, OpenMode mode);

  // The length in bytes of the file open under `number`.
  int64_t Length(int16_t number) const;

  // Fills `bytes` with one read from the file's first byte (zeros past its end).
  void ReadAll(int16_t number, std::span<char> bytes) const;
  // The same from `offset` on.
  void ReadAt(int16_t number, int64_t offset, std::span<char> bytes) const;

  // Writes all of `bytes` after what this number has written so far. After a
  // failure the file will not take its path's place.
  void Write(int16_t number, std::string_view bytes);

  // Closes the file under `number`; nothing happens when none is open there.
  // A file written without a failure then takes its path's place; when that
  // fails, the former file stays and the failure is raised.
  void Close(int16_t number);

  // Closes every open file, then raises the first failure, if any.
  void CloseAll();

  // Closes the file under `number` without it taking its path's place: what
  // was written is dropped and the former file stays. Never raises.
  void Discard(int16_t number);

 private:
  sys::File* Get(int16_t number) const;

  std::array<sys::FilePtr, kMaxNumber + 1> files_;
  // A write under the number failed: the file will not take its path's place.
  std::array<bool, kMaxNumber + 1> failed_{};
};

// The length of the file at `path`, without opening it: 53 or 76 when there is
// no such file.
int64_t FileLen(TextView path);

// True when FileLen would give a length: something stands at `path` (a link
// that leads nowhere does not count). One question to the system, where
// telling a missing file from a missing folder takes two.
bool PathExists(TextView path);

}  // namespace quill
