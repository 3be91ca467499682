// The streamed text page against a disk that fills up, which a POSIX file
// size limit makes of any file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "text_page_fixture.h"

namespace quill {
namespace {

using test::ErrorOf;
using test::kMiB;
using test::Repeat;
using test::TextPageTest;

// After pieces were written: the former page stays whole, no temporary file
// is left and no number is open.
TEST_F(TextPageTest, AFullDiskLeavesTheFormerPage) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    dir.Write("a.txt", "\xEF\xBB\xBF" + Repeat("line  中文\r\n", 3 * kMiB));
    dir.Write("a.html", "old");
    {
      const test::FileSizeLimit limit(2 * kMiB);
      EXPECT_EQ(ErrorOf([&] { Write(std::nullopt, encoding); }), err::kDiskFull);
    }
    EXPECT_EQ(dir.Read("a.html"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.html", "a.txt"}));
    EXPECT_EQ(files.FreeFile(), 1);
  }
}

}  // namespace
}  // namespace quill
