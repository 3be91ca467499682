// Page writing against what only POSIX systems have: a file size limit that
// makes a write fail part way, and a device that is always full.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "codec/write.h"
#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "write_page_fixture.h"

namespace quill {
namespace {

using test::ErrorOf;
using test::WritePageTest;

// The former page stays whole, and nothing else is left in its folder.
TEST_F(WritePageTest, AFailedWriteIsReportedInBothEncodings) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    dir.Write("p.html", "old");
    {
      const test::FileSizeLimit limit(4);
      EXPECT_EQ(ErrorOf([&] { WritePage(dir.TextOf("p.html"), kNo, u"<p>中</p>", encoding); }), err::kDiskFull);
    }
    EXPECT_FALSE(files.IsOpen(kNo));
    EXPECT_EQ(dir.Read("p.html"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
}

TEST_F(WritePageTest, AFullDeviceAtThePagePathIsNoPage) {
  for (const PageEncoding encoding : {PageEncoding::Gb2312, PageEncoding::Utf8}) {
    EXPECT_EQ(ErrorOf([&] { WritePage(u"/dev/full", kNo, u"<p>中</p>", encoding); }), err::kPathFileAccess);
    EXPECT_FALSE(files.IsOpen(kNo));
  }
}

}  // namespace
}  // namespace quill
