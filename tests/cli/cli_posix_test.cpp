// The console program's decisions about names whose bytes are not UTF-8,
// which only POSIX systems have: each such byte is carried as an escape (see
// NativeToPath) and comes back as the byte it was.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/json_lines.h"
#include "run/run_host.h"

namespace quill::cli {
namespace {

TEST(ParseArgumentsTest, AnUnknownShortOptionThatIsNotUtf8IsNamedByItsFirstByte) {
  EXPECT_EQ(ParseArguments({"-\xB2\xE2", "d"}).error, "未知的选项：-\xB2");
}

TEST(FormatMessageTest, AFileNameThatIsNotUtf8ComesBackAsTheBytesItWas) {
  EXPECT_EQ(FormatMessage(u"提示", u"x", NativeToPath("\xB2\xE2.txt")), "【提示】x\n（正在转换的文件：\xB2\xE2.txt）\n");
}

TEST(JsonLinesTest, ANameThatIsNotUtf8KeepsItsBytesInBase64) {
  PageReport report;
  report.source = NativeToPath("/d/\xB2\xE2.txt");
  report.page = NativeToPath("/d/\xB2\xE2.html");
  const nlohmann::json object = nlohmann::json::parse(JsonPageLine(report));  // strict UTF-8
  EXPECT_EQ(object["source"], "/d/\uFFFD\uFFFD.txt");
  EXPECT_EQ(object["source_base64"], Base64("/d/\xB2\xE2.txt"));
  EXPECT_EQ(object["page"], "/d/\uFFFD\uFFFD.html");
  EXPECT_EQ(object["page_base64"], Base64("/d/\xB2\xE2.html"));
}

}  // namespace
}  // namespace quill::cli
