// Faults while the console program replaces pages, run as a user runs it: a
// second run on the same folder at the same time. Whatever happens, a page is
// the whole former page or the whole new one, and no temporary file stays
// behind. What only one system can do to a run is in fault_posix_test.cpp
// and fault_windows_test.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fault.h"
#include "support/process.h"

namespace quill {
namespace {

using namespace std::chrono_literals;
using test::FaultTest;
using test::Lines;
using test::PageOf;

// ---------------------------------------------------------------------------
// Two runs on the same folder at the same time, both replacing every page.

TEST_F(FaultTest, TwoRunsAtOnceBothEndWithEveryPageWhole) {
  constexpr int kTexts = 40;
  std::vector<std::string> pages;
  for (int i = 0; i < kTexts; ++i) {
    const std::string name = "t" + std::to_string(i);
    const std::string text = Lines(200 + 50 * i, name);
    Write(name + ".txt", text);
    if (i % 2 == 0) Write(name + ".html", "a former page");
    pages.push_back(PageOf(name, text, false));
  }
  test::Process first(QUILL_CLI_PATH, Args({"--yes"}));
  test::Process second(QUILL_CLI_PATH, Args({"--yes"}));
  const test::ProcessResult a = first.Finish(120s);
  const test::ProcessResult b = second.Finish(120s);
  EXPECT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(b.code, 0) << b.err;
  for (int i = 0; i < kTexts; ++i) {
    EXPECT_EQ(Read("t" + std::to_string(i) + ".html"), pages[i]) << i;
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quill
