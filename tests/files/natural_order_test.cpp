#include "files/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace quill {
namespace {

struct OrderCase {
  const char* name;
  std::vector<std::string> sorted;  // each name strictly before the next
};

class NaturalOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, PutsNamesInThisOrderFromAnyStart) {
  const std::vector<std::string>& want = GetParam().sorted;
  for (size_t k = 0; k + 1 < want.size(); ++k) {
    EXPECT_TRUE(NaturalLess(want[k], want[k + 1])) << want[k] << " before " << want[k + 1];
    EXPECT_FALSE(NaturalLess(want[k + 1], want[k])) << want[k + 1] << " after " << want[k];
  }
  // The sort keys put every pair in the order the first step gives it.
  for (const std::string& a : want) {
    for (const std::string& b : want) {
      std::string keyA, keyB;
      AppendNaturalKey(keyA, a);
      AppendNaturalKey(keyB, b);
      const int byKeys = keyA < keyB ? -1 : keyB < keyA ? 1 : 0;
      const int first = NaturalCompare(a, b);
      EXPECT_EQ(byKeys, (first > 0) - (first < 0)) << a << " and " << b;
    }
  }
  std::vector<std::string> shuffled(want.rbegin(), want.rend());
  std::sort(shuffled.begin(), shuffled.end(), [](const std::string& a, const std::string& b) {
    return NaturalLess(a, b);
  });
  EXPECT_EQ(shuffled, want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NaturalOrder,
    testing::Values(
        OrderCase{"DigitsByValue", {"p9.jpg", "p10.jpg", "p100.jpg"}},
        OrderCase{"ChineseChapters", {"第1章.txt", "第2章.txt", "第10章.txt", "第10章附录.txt", "第11章.txt"}},
        OrderCase{"CaseFolded", {"a.txt", "B.txt", "b.txt", "c.txt"}},
        OrderCase{"LeadingZerosTieOnValueThenBytes", {"p001.jpg", "p01.jpg", "p1.jpg", "p2.jpg"}},
        OrderCase{"SeveralRuns", {"v1.2.txt", "v1.10.txt", "v2.1.txt"}},
        OrderCase{"LongerThanAnyInteger", {"99999999999999999999998", "99999999999999999999999",
                                           "100000000000000000000000"}},
        OrderCase{"DigitsBeforeLetters", {"1.txt", "a.txt", "中.txt"}},
        OrderCase{"PrefixFirst", {"a", "a0", "a1", "ab"}},
        // A run of digits meets any other byte as its first digit would.
        OrderCase{"DigitsAmongOtherBytes", {"a/", "a00", "a0x", "a05", "a7", "a:", "aA"}},
        OrderCase{"LongRunsOfZeros", {"x0", "x000000000000000000000001", "x2"}},
        OrderCase{"BytesAboveAscii", {"a.txt", "\xB2\xE2.txt", "\xE4\xB8\xAD.txt"}}),
    test::CaseName());

TEST(NaturalOrderText, ComparesTheBytesANameStandsFor) {
  EXPECT_TRUE(NaturalLess(TextView(u"第2章"), TextView(u"第10章")));
  EXPECT_FALSE(NaturalLess(TextView(u"第10章"), TextView(u"第2章")));
}

}  // namespace
}  // namespace quill
