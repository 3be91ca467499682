#include "files/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"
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
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  EXPECT_EQ(shuffled, want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NaturalOrder,
    testing::Values(
        OrderCase{"DigitsByValue", {"p9.jpg", "p10.jpg", "p100.jpg"}},
        OrderCase{"ChineseChapters",
                  {"第1章.txt", "第2章.txt", "第10章.txt", "第10章附录.txt", "第11章.txt"}},
        OrderCase{"CaseFolded", {"a.txt", "B.txt", "b.txt", "c.txt"}},
        OrderCase{"LeadingZerosTieOnValueThenBytes", {"p001.jpg", "p01.jpg", "p1.jpg", "p2.jpg"}},
        OrderCase{"SeveralRuns", {"v1.2.txt", "v1.10.txt", "v2.1.txt"}},
        OrderCase{"LongerThanAnyInteger",
                  {"99999999999999999999998", "99999999999999999999999", "100000000000000000000000"}},
        OrderCase{"DigitsBeforeLetters", {"1.txt", "a.txt", "中.txt"}},
        OrderCase{"PrefixFirst", {"a", "a0", "a1", "ab"}},
        // A run of digits meets any other byte as its first digit would.
        OrderCase{"DigitsAmongOtherBytes", {"a/", "a00", "a0x", "a05", "a7", "a:", "aA"}},
        OrderCase{"LongRunsOfZeros", {"x0", "x000000000000000000000001", "x2"}},
        OrderCase{"BytesAboveAscii", {"a.txt", "\xB2\xE2.txt", "\xE4\xB8\xAD.txt"}},
        // Chinese numerals are numbers too, written with units or digit by
        // digit, and meet digits by value.
        OrderCase{"ChineseNumeralChapters",
                  {"第二章", "第十章", "第十一章", "第二十章", "第二十一章", "第一百章"}},
        OrderCase{"NumeralsAmongDigits", {"第2章", "第9章", "第10章", "第十章", "第11章", "第十二章"}},
        OrderCase{"DigitByDigitAmongUnits", {"第一百零四回", "第一〇五回", "第一百零六回", "第二〇二六回"}},
        OrderCase{"LargerUnits",
                  {"两百", "一千零十", "一千零五十", "三千", "一万", "一万零五", "一万二千", "十万",
                   "二十五万", "一千二百万"}},
        OrderCase{"FullWidthDigits", {"第９章", "第10章", "第１０章", "第１１章"}},
        OrderCase{"NumeralsWithLetters",
                  {"一.txt", "2.txt", "a.txt", "Vol二a", "vol二B", "VOL十a", "中.txt"}},
        // A run is read as the longest number at its start, and the rest
        // starts the next one: 一百二 is 100 then 2, 十十 is 10 then 10; a unit
        // no number begins with is an ordinary character.
        OrderCase{"OddRuns",
                  {"〇", "零一", "十", "十十", "一百", "一百零", "一百二", "一百零一", "一百二十"}},
        OrderCase{"UnitsAloneAreCharacters", {"九十九", "万", "万万", "百"}},
        OrderCase{"LongDigitByDigitRuns",
                  {"九九九九九九九九九九九九九九九九九九九九九九九九", "1000000000000000000000000",
                   "一〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇一"}},
        // Characters whose bytes lie right beside the numerals' stay
        // characters.
        OrderCase{"NeighboursOfNumerals", {"上.txt", "下.txt", "不.txt", "中.txt"}}),
    test::CaseName());

// A random mix of digits, numerals, letters, other characters and broken
// UTF-8: the order is a strict weak one (here total, as its last step
// compares bytes) and the sort keys agree with the first step on every pair.
TEST(NaturalOrderProperty, IsATotalOrderThatTheKeysAgreeWith) {
  const std::vector<std::string> pieces{"0",  "1",  "7",  "００", "５", "〇",   "零",       "一",
                                        "二", "两", "九", "十",   "百", "千",   "万",       "a",
                                        "B",  "第", "章", "中",   ".",  "\xE4", "\xE4\xB8", "\xBE"};
  std::mt19937 random(25);
  std::vector<std::string> names;
  for (int n = 0; n < 600; ++n) {
    std::string name;
    for (size_t k = random() % 7; k > 0; --k) name += pieces[random() % pieces.size()];
    names.push_back(name);
  }
  std::vector<std::string> keys;
  for (const std::string& name : names) AppendNaturalKey(keys.emplace_back(), name);

  // Sorted by the keys (a plain byte order), then as NaturalLess breaks ties.
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    std::string foldedA = names[a], foldedB = names[b];
    for (char& c : foldedA) c = utf::LowerAscii(c);
    for (char& c : foldedB) c = utf::LowerAscii(c);
    return foldedA != foldedB ? foldedA < foldedB : names[a] < names[b];
  });
  for (size_t x = 0; x < order.size(); ++x) {
    const std::string& a = names[order[x]];
    EXPECT_FALSE(NaturalLess(a, a)) << a;
    for (size_t y = x + 1; y < order.size(); ++y) {
      const std::string& b = names[order[y]];
      const int byKeys = keys[order[x]] < keys[order[y]] ? -1 : keys[order[x]] == keys[order[y]] ? 0 : 1;
      const int first = NaturalCompare(a, b);
      ASSERT_EQ((first > 0) - (first < 0), byKeys) << a << " and " << b;
      ASSERT_EQ(NaturalCompare(b, a), -first) << a << " and " << b;
      ASSERT_FALSE(NaturalLess(b, a)) << a << " and " << b;
      ASSERT_EQ(NaturalLess(a, b), a != b) << a << " and " << b;
    }
  }
}

TEST(NaturalOrderText, ComparesTheBytesANameStandsFor) {
  EXPECT_TRUE(NaturalLess(TextView(u"第2章"), TextView(u"第10章")));
  EXPECT_FALSE(NaturalLess(TextView(u"第10章"), TextView(u"第2章")));
  EXPECT_TRUE(NaturalLess(TextView(u"第九章"), TextView(u"第十章")));
}

}  // namespace
}  // namespace quill
