// The batch options on what Windows has: a text whose page would be named
// like a device, the one page that fails to be written with nothing asked.

#include <gtest/gtest.h>

#include "batch.h"
#include "support/case_name.h"
#include "support/files_windows.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using test::QuietTest;

// con.txt can stand in a folder (made through the "\\?\" form), and nothing
// stands at con.html, so nothing is asked; but the page would be named like
// the console device, and is never written.
void TextWhosePageWouldBeADevice(const test::TempDir& dir) { test::WriteLong(dir.Path() / "con.txt", "text"); }

INSTANTIATE_TEST_SUITE_P(
    BrokenPage, QuietTest,
    testing::Values(test::QuietCase{"SilentAnErrorAndNoSummary", {"--silent"}, TextWhosePageWouldBeADevice, "con.txt",
                                    "", 2},
                    test::QuietCase{"JsonQuietOnlyTheError", {"--json", "--quiet"}, TextWhosePageWouldBeADevice,
                                    "con.txt", "", 2}),
    test::CaseName());

}  // namespace
}  // namespace quill
