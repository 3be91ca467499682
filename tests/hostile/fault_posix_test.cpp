// Faults only POSIX systems make this way, while the console program
// replaces pages: a disk that fills up (a file size limit), a kill at any
// moment (watched through inotify), a folder that changes while the program
// asks on a terminal.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fault.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::FaultTest;
using test::Lines;
using test::PageOf;

// ---------------------------------------------------------------------------
// A disk that fills up while the page is written: the run reports the error,
// and the former page stays, byte for byte.

struct EncodingCase {
  const char* name;
  const char* option;
};

class FullDiskTest : public FaultTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(FullDiskTest, KeepsTheFormerPage) {
  const std::string old = PageOf("a", Lines(50, "old"), false);
  Write("a.txt", Lines(2000));
  Write("a.html", old);
  std::optional<test::Process> cli;
  {
    // The program inherits the limit (and SIGXFSZ ignored): its page may not
    // grow past 16 KiB, while the former one is smaller than that.
    const test::FileSizeLimit limit(16 * 1024);
    cli.emplace(QUILL_CLI_PATH, Args({"--yes", "-e", GetParam().option}));
  }
  const test::ProcessResult r = cli->Finish(120s);
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】磁盘已满 错误 61\n"), std::string::npos) << r.err;
  EXPECT_EQ(Read("a.html"), old);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskTest,
                         testing::Values(EncodingCase{"Gb2312", "gb2312"}, EncodingCase{"Utf8", "utf-8"}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// Killed at any moment while a large page replaces the former one.

// Tells when files appear in a folder: a temporary file being created, a page
// renamed into place.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      throw std::runtime_error("inotify");
    }
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits for the next event of kind `mask` on a name starting with
  // `prefix`; false when none comes within a minute. Events that one read
  // brings after the one waited for stay for the next wait: on a busy
  // machine a temporary file's creation and its rename come together.
  bool WaitFor(uint32_t mask, const std::string& prefix) {
    const auto deadline = Clock::now() + 60s;
    for (;;) {
      while (!events_.empty()) {
        const auto [kind, name] = events_.front();
        events_.erase(events_.begin());
        if ((kind & mask) != 0 && name.starts_with(prefix)) return true;
      }
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len > 0) events_.emplace_back(event->mask, std::string(event->name));
      }
      if (got > 0) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }

 private:
  int fd_;
  std::vector<std::pair<uint32_t, std::string>> events_;  // read, not yet waited for
};

TEST_F(FaultTest, AKillAtAnyMomentLeavesTheWholeFormerOrTheWholeNewPage) {
  const auto [fresh, old, args] = WriteBigText();

  // How long the run takes from its start to the page's rename, undisturbed:
  // the page is written all along, piece by piece, into a file that has no
  // name where the system can make one, and a hidden one otherwise.
  Write("big.html", old);
  Clock::duration window{};
  {
    FolderWatch watch(Folder());
    const auto started = Clock::now();
    test::Process cli(QUILL_CLI_PATH, args);
    ASSERT_TRUE(watch.WaitFor(IN_MOVED_TO, "big.html"));
    window = Clock::now() - started;
    const test::ProcessResult r = cli.Finish(120s);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Read("big.html"), fresh);
  }

  // Twenty moments spread over that time, and two past it. Each run also
  // meets what the killed one before it left behind.
  constexpr int kMoments = 22;
  int oldPages = 0;
  for (int i = 0; i < kMoments; ++i) {
    Write("big.html", old);
    test::Process cli(QUILL_CLI_PATH, args);
    std::this_thread::sleep_for(window * i / 20);
    cli.Signal(SIGKILL);
    const test::ProcessResult r = cli.Finish(120s);
    EXPECT_TRUE(r.code == 128 + SIGKILL || r.code == 0) << i << ": " << r.code << r.err;
    const std::string page = Read("big.html");
    EXPECT_TRUE(page == old || page == fresh) << "moment " << i << ": a page of " << page.size() << " bytes";
    if (page == old) ++oldPages;
  }
  RecordProperty("window_us", static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(window).count()));
  RecordProperty("former_pages_left", oldPages);

  const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, args, 120s);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("big.html"), fresh);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The folder changes under the run: while the program asks whether a.html
// may be replaced, b.txt (collected already, converted after a.txt) changes.

enum class Change { Deleted, ReplacedByAFolder, Grows };

struct ChangeCase {
  const char* name;
  Change change;
  int code;
  std::string message;  // in the error, when there is one
};

class ChangedFolderTest : public FaultTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFolderTest, GivesAClearErrorOrAWholePage) {
  const ChangeCase& c = GetParam();
  Write("a.txt", "first");
  Write("a.html", "a former page");
  Write("b.txt", Lines(100000));

  // A writer that keeps making b.txt longer until the run has ended.
  std::atomic<bool> done{false};
  std::thread grower;
  const auto change = [&](size_t) -> std::optional<std::string> {
    switch (c.change) {
      case Change::Deleted: fs::remove(In("b.txt")); break;
      case Change::ReplacedByAFolder:
        fs::remove(In("b.txt"));
        fs::create_directory(In("b.txt"));
        break;
      case Change::Grows:
        grower = std::thread([&] {
          std::ofstream out(In("b.txt"), std::ios::binary | std::ios::app);
          for (int i = 0; !done && i < 200000; ++i) out << "more " << i << "\r\n" << std::flush;
        });
        break;
    }
    return "y";
  };
  const test::ProcessResult r = test::RunOnTerminal(QUILL_CLI_PATH, Args({}), "是/全部是/否（y/a/n）：", change);
  done = true;
  if (grower.joinable()) grower.join();

  EXPECT_EQ(r.code, c.code) << r.err;
  EXPECT_EQ(Read("a.html"), PageOf("a", "first", false));
  if (c.code == 0) {
    // Whatever length the text had when it was read, its page is whole.
    const std::string page = Read("b.html");
    EXPECT_TRUE(page.starts_with(PageOf("b", "", false).substr(0, 100)));
    EXPECT_TRUE(page.ends_with("</p>\r\n</body>\r\n</html>")) << page.substr(page.size() - std::min<size_t>(page.size(), 100));
  } else {
    EXPECT_NE(r.err.find("【警告！】" + c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("（正在转换的文件：" + In("b.txt").string() + "）"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(In("b.html")));
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, ChangedFolderTest,
                         testing::Values(ChangeCase{"Deleted", Change::Deleted, 2, "找不到文件！\r\n"},
                                         ChangeCase{"ReplacedByAFolder", Change::ReplacedByAFolder, 2,
                                                    "路径/文件访问错误 错误 75"},
                                         ChangeCase{"Grows", Change::Grows, 0, ""}),
                         test::CaseName());

}  // namespace
}  // namespace quill
