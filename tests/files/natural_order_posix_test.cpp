// Natural order where a name's bytes need not be UTF-8: each byte that is not
// is carried as an escape (see NativeToPath), and sorts as the byte.

#include <gtest/gtest.h>

#include "files/natural_order.h"
#include "platform/text.h"

namespace quill {
namespace {

TEST(NaturalOrderText, ABytePastUtf8SortsAsThatByteNotAsItsEscape) {
  EXPECT_TRUE(NaturalLess(NativeToPath("\xB2"), TextView(u"中")));
}

}  // namespace
}  // namespace quill
