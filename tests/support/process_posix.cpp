/*
 * Runs a program through posix_spawn with standard input on /dev/null and its output and error on
 * pipes whose read ends Running keeps. ReadSome polls both pipes and appends to the result;
 * WaitForError and Finish drive it, and Finish reaps the process so the destructor leaves it
 * alone. RunOnTerminal uses a pseudo-terminal instead.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace quill::test {

struct Process::Running {
  using Clock = std::chrono::steady_clock;

  // -1 once there is no process to kill or reap.
  pid_t pid = -1;
  // Read ends of the pipes; -1 once closed.
  int out = -1, err = -1;
  ProcessResult result;

  // One read from whichever output has something, waiting no longer than
  // `deadline`; false once both are closed or the deadline has passed.
  bool ReadSome(std::optional<Clock::time_point> deadline = std::nullopt);
  int MillisecondsLeft(std::optional<Clock::time_point> deadline) const;
};

std::vector<char*> SpawnArgv(std::vector<std::string>& storage, const std::string& program,
                             const std::vector<std::string>& args) {
  storage.assign(1, program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

Process::Process(const std::string& program, const std::vector<std::string>& args) : running_(new Running) {
  int out[2], err[2];
  // O_CLOEXEC keeps stray copies of the pipe ends out of any spawned program; only the dup2 copies
  // reach the child, so the outputs end when it exits.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> storage;
  std::vector<char*> argv = SpawnArgv(storage, program, args);
  const int rc = ::posix_spawn(&running_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // With the write ends closed just above, reads see the end once the child's copies close.
  running_->out = out[0];
  running_->err = err[0];
  // The destructor will not run after the throw, so the read ends are closed here.
  if (rc != 0) {
    running_->pid = -1;
    ::close(running_->out);
    ::close(running_->err);
    throw std::runtime_error("posix_spawn " + program);
  }
}

Process::~Process() {
  // A process that Finish did not reap is killed and waited for, leaving no zombie.
  if (running_->pid > 0) {
    ::kill(running_->pid, SIGKILL);
    ::waitpid(running_->pid, nullptr, 0);
  }
  if (running_->out >= 0) ::close(running_->out);
  if (running_->err >= 0) ::close(running_->err);
}

bool Process::WaitForError(const std::string& text) {
  // Text captured before the call counts too; this returns false only once both outputs are
  // closed.
  while (running_->result.err.find(text) == std::string::npos) {
    if (!running_->ReadSome()) return false;
  }
  return true;
}

void Process::Signal(int sig) const { ::kill(running_->pid, sig); }

void Process::WaitUntilDelivered() const {
  // Rereads the Linux status file every 100 microseconds until both pending masks are zero; each
  // mask is hex after a seven-character label.
  const std::string status = "/proc/" + std::to_string(running_->pid) + "/status";
  for (;;) {
    std::ifstream in(status);
    std::string line;
    bool pending = false;
    while (std::getline(in, line)) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
        pending = pending || std::stoull(line.substr(7), nullptr, 16) != 0;
      }
    }
    if (!pending) return;
    ::usleep(100);
  }
}

ProcessResult Process::Finish(std::optional<std::chrono::milliseconds> limit) {
  using Clock = Running::Clock;
  Running& r = *running_;
  std::optional<Clock::time_point> deadline;
  // Example: a 500 ms limit on a program that closes its outputs at 100 ms but keeps running.
  // Reading stops at 100 ms and waitpid is polled each millisecond. At 500 ms the program is
  // killed, timedOut is set and the code is 137.
  if (limit) deadline = Clock::now() + *limit;
  while (r.ReadSome(deadline)) {
  }
  int status = 0;
  // The outputs may close before the process ends; the deadline holds for
  // the exit too.
  while (::waitpid(r.pid, &status, deadline ? WNOHANG : 0) == 0) {
    if (r.MillisecondsLeft(deadline) == 0) {
      r.result.timedOut = true;
      ::kill(r.pid, SIGKILL);
      ::waitpid(r.pid, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  // Reaped: the destructor must not kill a pid the system may reuse.
  r.pid = -1;
  // Exit 3 gives 3; a kill by signal 15 gives 143.
  r.result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r.result;
}

// Clamped to 0 through 60 000 ms so it fits poll's int timeout; 0 means the deadline has passed.
int Process::Running::MillisecondsLeft(std::optional<Clock::time_point> deadline) const {
  if (!deadline) return -1;  // poll's "no limit"
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool Process::Running::ReadSome(std::optional<Clock::time_point> deadline) {
  if (out < 0 && err < 0) return false;
  const int wait = MillisecondsLeft(deadline);
  if (wait == 0) return false;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  const int ready = ::poll(fds, 2, wait);
  // An interrupted poll counts as progress, so callers try again; any other failure stops the
  // reading.
  if (ready < 0) return errno == EINTR;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    int& fd = i == 0 ? out : err;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // End of file or an error closes that output.
    if (got <= 0) {
      ::close(fd);
      fd = -1;
    } else {
      (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
    }
  }
  return true;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit) {
  return Process(program, args).Finish(limit);
}

ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& question, const std::function<std::optional<std::string>(size_t)>& answer,
                            const std::string& term) {
  // Every standard stream of the program is the slave end; the master reads what the terminal
  // shows and types the answers.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("pty");
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, slave, fd);
  std::vector<std::string> storage;
  std::vector<char*> argv = SpawnArgv(storage, program, args);
  // TERM comes first and any inherited TERM is dropped, so the program sees only one.
  std::vector<std::string> envStorage{"TERM=" + term};
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("TERM=")) envStorage.emplace_back(*e);
  }
  std::vector<char*> env;
  for (std::string& entry : envStorage) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  if (rc != 0) throw std::runtime_error("posix_spawn");

  ProcessResult result;
  size_t asked = 0;
  char buffer[4096];
  // The slave was closed above, so the read on the master fails and ends the loop once the
  // program's copies close.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
    result.err.append(buffer, static_cast<size_t>(got));
    size_t questions = 0;
    // Counts every appearance in all output so far, overlapping ones too. Example: when the second
    // appears, asked is 1 and questions is 2, so only answer(1) is called. An answer of none still
    // uses up its index.
    for (size_t at = result.err.find(question); at != std::string::npos; at = result.err.find(question, at + 1)) {
      ++questions;
    }
    while (asked < questions) {
      const std::optional<std::string> typed = answer(asked++);
      if (!typed) continue;
      const std::string line = *typed + "\n";
      (void)!::write(master, line.data(), line.size());
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool UnderWine() { return false; }

}  // namespace quill::test
