// Faults Windows makes its own way while the console program replaces pages:
// a page or a text that another program holds without sharing (an editor, a
// browser, a viewer), and the program ended by TerminateProcess at any
// moment.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fault.h"
#include "support/files_windows.h"
#include "support/process.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::FaultTest;
using test::Lines;
using test::PageOf;

TEST_F(FaultTest, APageHeldWithoutSharingIsKeptWhole) {
  const std::string old = PageOf("a", Lines(50, "old"), false);
  Write("a.txt", Lines(2000));
  Write("a.html", old);
  {
    const test::HeldFile held(In("a.html"));
    const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, Args({"--yes"}), 120s);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("【警告！】没有权限 错误 70\n（正在转换的文件：" + test::PathBytes(In("a.txt")) + "）\n"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(Read("a.html"), old);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});

  const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, Args({"--yes"}), 120s);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("a.html"), PageOf("a", Lines(2000), false));
}

TEST_F(FaultTest, ATextHeldWithoutSharingEndsTheRunWithoutItsPage) {
  Write("a.txt", "first");
  Write("b.txt", Lines(100));
  const test::HeldFile held(In("b.txt"));
  const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, Args({"--yes"}), 120s);
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("【警告！】没有权限 错误 70\n（正在转换的文件：" + test::PathBytes(In("b.txt")) + "）\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Read("a.html"), PageOf("a", "first", false));
  EXPECT_FALSE(fs::exists(In("b.html")));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// Ended by TerminateProcess at moments spread over a whole undisturbed run:
// the page is the whole former one or the whole new one each time, and the
// next run removes what the ended ones left behind.
TEST_F(FaultTest, EndedAtAnyMomentLeavesTheWholeFormerOrTheWholeNewPage) {
  const auto [fresh, old, args] = WriteBigText();

  Write("big.html", old);
  const auto started = Clock::now();
  ASSERT_EQ(test::RunProcess(QUILL_CLI_PATH, args, 120s).code, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  ASSERT_EQ(Read("big.html"), fresh);

  constexpr int kMoments = 22;
  int oldPages = 0;
  for (int i = 0; i < kMoments; ++i) {
    Write("big.html", old);
    const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, args, whole * i / 20);
    EXPECT_TRUE(r.timedOut || r.code == 0) << i << ": " << r.code << r.err;
    const std::string page = Read("big.html");
    EXPECT_TRUE(page == old || page == fresh) << "moment " << i << ": a page of " << page.size() << " bytes";
    if (page == old) ++oldPages;
  }
  RecordProperty("whole_run_ms", static_cast<int>(whole.count()));
  RecordProperty("former_pages_left", oldPages);

  const test::ProcessResult r = test::RunProcess(QUILL_CLI_PATH, args, 120s);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read("big.html"), fresh);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quill
