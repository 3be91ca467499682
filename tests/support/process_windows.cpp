/*
 * Runs a program through CreateProcessW with standard input on NUL and its output and error on
 * pipes, each read to its end by a thread of its own. The reader threads append under the mutex
 * and wake the condition variable that WaitForError sleeps on; Finish waits for the exit, joins
 * the readers and takes the exit code.
 */
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/text.h"
#include "support/process.h"

namespace quill::test {
namespace {

// Converts through NativeToPath and copies each unit into a wide string.
std::wstring Wide(const std::string& utf8) {
  const Text text = NativeToPath(utf8);
  return std::wstring(text.begin(), text.end());
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a space, a tab or a quote (or is empty), backslashes doubled before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument must be quoted, or it vanishes from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled plus one, which escapes the quote: a\"b becomes
    // "a\\\"b"; other backslashes stay as they are.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

struct Process::Running {
  HANDLE process = nullptr;
  std::mutex mutex;
  std::condition_variable grew;
  ProcessResult result;
  int open = 2;  // outputs not yet at their end
  std::thread readers[2];

  // Reads `pipe` to its end into `into`.
  void Read(HANDLE pipe, std::string ProcessResult::*into) {
    char buffer[4096];
    DWORD got = 0;
    // Each chunk is appended under the lock and waiters are woken; reaching the end lowers open,
    // which lets WaitForError give up.
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::lock_guard lock(mutex);
      (result.*into).append(buffer, got);
      grew.notify_all();
    }
    ::CloseHandle(pipe);
    const std::lock_guard lock(mutex);
    --open;
    grew.notify_all();
  }

  void Join() {
    for (std::thread& reader : readers) {
      // The joinable check makes a second Join, from the destructor after Finish, do nothing.
      if (reader.joinable()) reader.join();
    }
  }
};

Process::Process(const std::string& program, const std::vector<std::string>& args) : running_(new Running) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) || !::CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // The child inherits the writing ends alone.
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                     0, nullptr);

  std::wstring line;
  AppendQuoted(line, Wide(program));
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(line, Wide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION info{};
  const std::wstring path = Wide(program);
  // Inheritance is on, so the child gets the NUL and write handles; the parent's copies close
  // right after, or the readers would never see the end.
  const BOOL started =
      ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  ::CloseHandle(input);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  if (!started) {
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    throw std::runtime_error("CreateProcessW " + program);
  }
  ::CloseHandle(info.hThread);
  running_->process = info.hProcess;
  // The threads hold a raw pointer: Running outlives them because the destructor joins them before
  // running_ is freed.
  Running* r = running_.get();
  r->readers[0] = std::thread([r, outRead] { r->Read(outRead, &ProcessResult::out); });
  r->readers[1] = std::thread([r, errRead] { r->Read(errRead, &ProcessResult::err); });
}

Process::~Process() {
  // Without Finish the process is terminated first, so the outputs end and Join returns.
  if (running_->process != nullptr) {
    ::TerminateProcess(running_->process, 1);
    ::WaitForSingleObject(running_->process, INFINITE);
    ::CloseHandle(running_->process);
  }
  running_->Join();
}

bool Process::WaitForError(const std::string& text) {
  std::unique_lock lock(running_->mutex);
  running_->grew.wait(lock, [&] {
    return running_->result.err.find(text) != std::string::npos || running_->open == 0;
  });
  // True when the text appeared, even if both outputs have ended since.
  return running_->result.err.find(text) != std::string::npos;
}

ProcessResult Process::Finish(std::optional<std::chrono::milliseconds> limit) {
  Running& r = *running_;
  const DWORD wait = limit ? static_cast<DWORD>(limit->count()) : INFINITE;
  // On timeout the process ends with code 1, so the result's code is 1, not a signal number.
  if (::WaitForSingleObject(r.process, wait) == WAIT_TIMEOUT) {
    r.result.timedOut = true;
    ::TerminateProcess(r.process, 1);
    ::WaitForSingleObject(r.process, INFINITE);
  }
  // The outputs end with the process, unless it handed them to another.
  r.Join();
  DWORD code = 0;
  ::GetExitCodeProcess(r.process, &code);
  ::CloseHandle(r.process);
  // Closed: the destructor skips it.
  r.process = nullptr;
  r.result.code = static_cast<int>(code);
  return r.result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit) {
  return Process(program, args).Finish(limit);
}

bool UnderWine() {
  // Wine's ntdll has an export that Windows' has not.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // ntdll is loaded in every process, so this loads no library.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace quill::test
