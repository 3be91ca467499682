/*
 * Serves the console on POSIX. Output goes to descriptors 1 and 2, answers are read from
 * descriptor 0 a byte at a time, and a SIGINT handler sets a flag that ReadLine and Interrupted
 * read.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "cli/cli.h"
#include "cli/console.h"

namespace quill::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
  // A second Ctrl-C ends the process at once, using only write and _exit, which may be called from
  // a signal handler.
  if (g_interrupted != 0) {
    const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    ::_exit(130);
  }
  g_interrupted = 1;
}

}  // namespace

void Write(Stream stream, std::string_view utf8) {
  const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
  while (!utf8.empty()) {
    // A short write leaves the rest for the next pass; an error other than EINTR drops what is
    // left.
    const ssize_t put = ::write(fd, utf8.data(), utf8.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    utf8.remove_prefix(static_cast<size_t>(put));
  }
}

bool StatusLineRewritable() { return StatusLineRewritable(::isatty(STDERR_FILENO) == 1, std::getenv("TERM")); }

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadLine() {
  std::string line;
  for (;;) {
    char c;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    // A read cut by a signal is retried unless a Ctrl-C caused it, which ends the wait with none.
    if (got < 0 && errno == EINTR && g_interrupted == 0) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

void InstallInterruptHandler() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a Ctrl-C must end the wait for an answer on the terminal.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

}  // namespace quill::cli
