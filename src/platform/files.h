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
//
// A file written over one that already holds exactly the same bytes leaves
// that one as it is, with only its modification time set to now: a second
// run over converted pages then renames nothing over them (a rename over a
// file waits for the new data to reach the disk on some file systems). What
// is written is compared with the former file as it comes; the first write
// is held in memory, so a file written at one go is compared before any new
// file is made, and a longer one is written beside the path as usual and
// dropped at the end when every byte was the same. Bytes that run past the
// former file's end differ without a read. Any difference, or any
// doubt (the former file cannot be read, or it changed meanwhile), writes
// the new file as above.

#include <array>
#include <cstdint>
#include <optional>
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
  // A file written without a failure then takes its path's place, unless the
  // former file held the same bytes (then KeptFormer tells); when that fails,
  // the former file stays and the failure is raised.
  void Close(int16_t number);

  // True when the file last written and closed under `number` held exactly
  // the bytes of the file already at its path, which was kept instead of
  // being replaced (its modification time set to now).
  bool KeptFormer(int16_t number) const;

  // Closes every open file, then raises the first failure, if any.
  void CloseAll();

  // Closes the file under `number` without it taking its path's place: what
  // was written is dropped and the former file stays. Never raises.
  void Discard(int16_t number);

 private:
  // A file opened for writing over a former one that can be read: what is
  // written is compared with it as it comes.
  struct Comparison {
    bool on = false;
    bool same = true;                 // every byte so far equals the former file's
    int64_t written = 0;              // bytes written so far
    std::optional<std::string> held;  // the first write, while no new file is made for it
  };

  sys::File* Get(int16_t number) const;
  // True when `bytes`, written at `offset`, equal the former file's there;
  // a failure to read it counts as a difference.
  bool SameAsFormer(const sys::File& file, int64_t offset, std::string_view bytes);

  std::array<sys::FilePtr, kMaxNumber + 1> files_;
  // A write under the number failed: the file will not take its path's place.
  std::array<bool, kMaxNumber + 1> failed_{};
  std::array<Comparison, kMaxNumber + 1> comparisons_{};
  std::array<bool, kMaxNumber + 1> kept_{};
  std::string scratch_;  // the former file's bytes, a piece at a time
};

// The length of the file at `path`, without opening it: 53 or 76 when there is
// no such file.
int64_t FileLen(TextView path);

// True when FileLen would give a length: something stands at `path` (a link
// that leads nowhere does not count). One question to the system, where
// telling a missing file from a missing folder takes two.
bool PathExists(TextView path);

// On unless said otherwise. The benchmarks' baseline turns it off to time a
// run as runs were before: every file written over another replaces it.
void CompareWithFormerFiles(bool on);

}  // namespace quill
