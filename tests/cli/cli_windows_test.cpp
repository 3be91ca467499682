// The console program's decisions about names Windows can have and UTF-8
// cannot spell: a lone surrogate, whose bytes are its WTF-8 form (see
// PathToNative).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/json_lines.h"
#include "run/run_host.h"

namespace quill::cli {
namespace {

TEST(JsonLinesTest, ANameWithALoneSurrogateKeepsItsWtf8BytesInBase64) {
  PageReport report;
  report.source = Text(u"C:\\d\\") + char16_t{0xD800} + u"中.txt";
  report.page = Text(u"C:\\d\\") + char16_t{0xD800} + u"中.html";
  const nlohmann::json object = nlohmann::json::parse(JsonPageLine(report));  // strict UTF-8
  EXPECT_EQ(object["source"], "C:\\d\\\uFFFD中.txt");
  EXPECT_EQ(object["source_base64"], Base64("C:\\d\\\xED\xA0\x80中.txt"));
  EXPECT_EQ(object["page"], "C:\\d\\\uFFFD中.html");
  EXPECT_EQ(object["page_base64"], Base64("C:\\d\\\xED\xA0\x80中.html"));
}

}  // namespace
}  // namespace quill::cli
