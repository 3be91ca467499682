#include "page/index_page.h"

#include <gtest/gtest.h>

#include "platform/text.h"


namespace quill {
namespace {

// A name that is not UTF-8 (which only POSIX systems have) is linked by its
// own bytes.
TEST(IndexPagePosixTest, AByteThatIsNotUtf8IsEncodedAsThatByte) {
  EXPECT_EQ(PercentEncode(NativeToPath("\xB2\xE2.html")), u"%B2%E2.html");
}

}  // namespace
}  // namespace quill
