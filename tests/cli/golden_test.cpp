// The pages the console program writes for one folder of texts in every form
// it reads (GBK, GB18030 with four-byte sequences, Big5, UTF-8 with and
// without its mark, UTF-16 both ways and without a mark, empty)
// and pictures of the four kinds, with its index pages, in both page
// encodings: byte for byte the pages committed in golden/, which the Linux
// program wrote. Each system's program must write exactly these bytes, so a
// differing byte on either system fails.
//
// After a change that is meant to change pages, write them anew on Linux:
//   QUILL_UPDATE_GOLDEN=1 build/debug/tests/cli/cli_tests --gtest_filter='Golden*'
// and look at the difference before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "cli_process.h"
#include "codec/chinese_samples.h"
#include "picture/picture_fixtures.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::RunCli;

// `text` in UTF-16 behind its mark, little-endian or big-endian.
std::string Utf16(std::u16string_view text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// The folder 文集 of `dir`, whose name is the root index page's title.
void WriteSources(const test::TempDir& dir) {
  // Code page 936: "第一章　开始", "　　天地玄黄，宇宙洪荒。  两个空格", "最后一行".
  dir.Write("文集/第1章 GBK.txt",
            "\xB5\xDA\xD2\xBB\xD5\xC2\xA1\xA1\xBF\xAA\xCA\xBC\r\n\xA1\xA1\xA1\xA1\xCC\xEC\xB5\xD8\xD0\xFE\xBB\xC6"
            "\xA3\xAC\xD3\xEE\xD6\xE6\xBA\xE9\xBB\xC4\xA1\xA3  \xC1\xBD\xB8\xF6\xBF\xD5\xB8\xF1\r\n\xD7\xEE\xBA\xF3"
            "\xD2\xBB\xD0\xD0");
  dir.Write("文集/第2章 带标记.txt", "\xEF\xBB\xBF标题 <一> & \"二\"\n第二行\U0001F600\r\n\r\n  前面两个空格");
  dir.Write("文集/第10章 无标记.txt", "没有标记的 UTF-8：한국어 é ü\n换行\n");
  dir.Write("文集/小端 UTF-16.txt", Utf16(u"小端\r\n第二行 \U0001F4D6 <&>", true));
  dir.Write("文集/大端 UTF-16.txt", Utf16(u"大端\r\n第二行 \U0001F4D6 <&>", false));
  dir.Write("文集/第3章 Big5.txt", test::kBig5Poem + "\r\n  \xA7\xC9\xAB\x65");
  // 㐀, 𠮷 and 😀 in GB18030's four-byte sequences after a GBK poem.
  dir.Write("文集/第4章 GB18030.txt", test::kGbPoem + "\r\n\x81\x39\xEE\x39 \x95\x34\xB2\x35 \x94\x39\xFC\x36");
  dir.Write("文集/无标记 UTF-16.txt", Utf16(u"床前明月光，疑是地上霜。\r\n举头望明月，低头思故乡。", true).substr(2));
  dir.Write("文集/空.txt", "");
  dir.Write("文集/R&D \U0001F600 笔记.txt", "R&D");
  dir.Write("文集/图片/照片.jpg", test::Soi() + test::ExifApp1(false, 6) + test::Frame(0xC0, 480, 640, 3) + test::Sos());
  dir.Write("文集/图片/动画.gif", test::Gif(320, 240, 0xF7));
  dir.Write("文集/图片/图标.png", test::Png(48, 48, 8, 6));
  dir.Write("文集/图片/位图.bmp", test::Bmp(800, 600, 24));
  dir.Write("文集/图片/说明.doc", "not converted");
}

// Every page below `root`: its path below it (UTF-8, "/" between folders)
// and its bytes.
std::map<std::string, std::string> PagesIn(const fs::path& root) {
  std::map<std::string, std::string> pages;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
    const std::u8string relative = fs::relative(entry.path(), root).generic_u8string();
    pages[std::string(relative.begin(), relative.end())] = test::ReadBytes(entry.path());
  }
  return pages;
}

// Where two byte strings first differ, to say so in a failure.
size_t FirstDifference(const std::string& a, const std::string& b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

struct GoldenCase {
  const char* name;
  const char* encoding;
};

class GoldenPages : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPages, AreWrittenByteForByte) {
  test::TempDir dir;
  WriteSources(dir);
  const fs::path folder = dir.Path() / test::Utf8Path("文集");
  const Result r = RunCli({"--index", "-e", GetParam().encoding, test::PathBytes(folder)});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::map<std::string, std::string> written = PagesIn(folder);
  const fs::path golden = fs::path(__FILE__).parent_path() / "golden" / GetParam().encoding;

  if (std::getenv("QUILL_UPDATE_GOLDEN") != nullptr) {
    fs::remove_all(golden);
    for (const auto& [relative, bytes] : written) {
      const fs::path page = golden / test::Utf8Path(relative);
      fs::create_directories(page.parent_path());
      std::ofstream(page, std::ios::binary) << bytes;
    }
    GTEST_SKIP() << "wrote " << written.size() << " pages to " << test::PathBytes(golden);
  }

  const std::map<std::string, std::string> expected = PagesIn(golden);
  ASSERT_EQ(written.size(), expected.size());
  for (const auto& [relative, bytes] : expected) {
    const auto page = written.find(relative);
    ASSERT_NE(page, written.end()) << relative << " was not written";
    EXPECT_TRUE(page->second == bytes) << relative << " differs from byte " << FirstDifference(page->second, bytes)
                                       << " on:\n" << page->second;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, GoldenPages,
                         testing::Values(GoldenCase{"Gb2312", "gb2312"}, GoldenCase{"Utf8", "utf-8"}),
                         test::CaseName());

}  // namespace
}  // namespace quill
