#pragma once
// A program run as a user runs it: a real process, its standard input
// empty (/dev/null, NUL), its standard output and error captured, its exit
// status kept. Each system has its own file (process_posix.cpp,
// process_windows.cpp); what only one system has is marked so.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quill::test {

struct ProcessResult {
  int code = -1;          // the exit status, or 128 + the signal that ended it
  std::string out;        // standard output
  std::string err;        // standard error
  bool timedOut = false;  // killed because it ran past its time limit
};

// argv for posix_spawn: `program`, then `args`, then the closing null. The
// pointers point into `storage`, which must outlive them. POSIX systems only.
std::vector<char*> SpawnArgv(std::vector<std::string>& storage, const std::string& program,
                             const std::vector<std::string>& args);

// `program` and `args` are written as bytes (see NativeToPath): UTF-8.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads both outputs until standard error holds `text`; false when the
  // program closed it first.
  bool WaitForError(const std::string& text);

  // POSIX systems only: sends `sig`.
  void Signal(int sig) const;

  // POSIX systems only: waits until no signal is pending for the process any
  // more: its handler has run. Two signals sent back to back could merge
  // into one.
  void WaitUntilDelivered() const;

  // Reads both outputs to their end and waits for the exit. With a limit, a
  // process still running when it is used up is killed and the result says so.
  ProcessResult Finish(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  struct Running;  // the process and its outputs, as the system keeps them
  std::unique_ptr<Running> running_;
};

// Runs `program` with `args` to its end, killed after `limit` if one is given.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit = std::nullopt);

// POSIX systems only. Runs `program` with a pseudo-terminal as its standard input, output and
// error. Each time the terminal shows `question` anew, `answer` is called with
// the number of questions before it (from 0) and what it returns is typed,
// followed by a line end (nothing when it returns none). TERM is `term` in the
// program's environment. The result's `err` is all the terminal showed.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& question, const std::function<std::optional<std::string>(size_t)>& answer,
                            const std::string& term = "xterm");

// True when the tests run under Wine on Linux rather than on Windows: a few
// cases that take minutes there (tens of thousands of files) skip, and say so.
bool UnderWine();

}  // namespace quill::test
