// The probe against what only POSIX systems have: a pipe named as a picture.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

#include "image_property_fixture.h"
#include "platform/run_error.h"

namespace quill {
namespace {

using test::ImagePropertyTest;
using test::Results;

// A pipe without a writer would hold the run for ever if it were waited on.
TEST_F(ImagePropertyTest, APipeIsNoPicture) {
  ASSERT_EQ(::mkfifo((dir_.Path() / "pipe.gif").c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf(dir_.TextOf("pipe.gif")), err::kPathFileAccess);
  EXPECT_EQ(Results(probe_), std::tuple(0, 0, 0, 0, 1));
}

}  // namespace
}  // namespace quill
