#include "run/index_plan.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace quill {
namespace {

struct AsideCase {
  const char* name;
  std::vector<Text> files;  // in the folder "d"
  TextView indexName;
  TextView aside;  // the contents page's name there; empty when it keeps indexName
};

class ContentsNamesAsideTest : public testing::TestWithParam<AsideCase> {};

// A contents page moves aside only where a page has its name, and never
// onto another page of the folder.
TEST_P(ContentsNamesAsideTest, TakesTheFirstNameNoPageHas) {
  const Text folder = u"d" + Text(1, kSep);
  std::vector<Text> sources;
  for (const Text& file : GetParam().files) sources.push_back(folder + file);
  // Another folder's clash moves only that folder's contents page.
  const TextView index = GetParam().indexName;
  sources.push_back(u"e" + Text(1, kSep) + Text(index.substr(0, index.rfind(u'.'))) + u".txt");
  const std::map<Text, Text> aside = ContentsNamesAside(sources, GetParam().indexName);
  const auto found = aside.find(folder);
  EXPECT_EQ(found == aside.end() ? Text() : found->second, GetParam().aside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContentsNamesAsideTest,
    testing::Values(AsideCase{"NoClash", {u"a.txt", u"index-1.txt"}, u"index.html", u""},
                    AsideCase{"Text", {u"index.txt"}, u"index.html", u"index-1.html"},
                    AsideCase{"PictureAndTheFirstOtherName",
                              {u"index.png", u"index-1.txt"},
                              u"index.html",
                              u"index-2.html"},
                    AsideCase{"CaseAlone", {u"INDEX.txt"}, u"index.html", u"index-1.html"},
                    AsideCase{"NamedIndex", {u"目录.txt", u"index.txt"}, u"目录.htm", u""},
                    AsideCase{"NamedIndexClash", {u"目录.txt"}, u"目录.html", u"目录-1.html"}),
    test::CaseName());

}  // namespace
}  // namespace quill
