// The reader pages as a browser shows them: Debian's chromium, headless,
// loads each page the console program wrote in a frame of a phone's size
// (390 × 844 CSS pixels) and of a screen's (1280 × 800), once preferring a
// light scheme and once a dark one; measure.js measures each frame and
// writes its findings into the document, which the browser prints. The
// figures go to the test's output so that they can be quoted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "picture/picture_fixtures.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kChromium[] = "/usr/bin/chromium";
constexpr int kPhoneWidth = 390;
constexpr int kScreenWidth = 1280;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A small folder as a reader downloads one: chapter files whose order only
// natural order gets right, chapter titles inside, a paragraph long enough to
// fill many lines, an address too long for any line, and a picture wider
// than a phone.
void WriteFolder(const test::TempDir& dir, const std::string& folder) {
  const std::string paragraph = "　　" + Repeat("天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。", 15) + "\n";
  dir.Write(folder + "/第1章 开端.txt",
            "第一章　宴桃园豪杰三结义\n\n" + paragraph + paragraph + "网址：https://example.com/" +
                Repeat("averyverylongpathsegment", 12) + "\r\n第二章　风起\n　　短段。\n");
  dir.Write(folder + "/第2章 风起.txt", "楔子\n" + paragraph + "第三章　云涌\n" + paragraph);
  dir.Write(folder + "/第10章 尾声.txt", "尾声\n" + paragraph + "后记　写在最后\n完。\n");
  dir.Write(folder + "/插图.png", test::Png(1600, 900, 8, 6));
}

// Every page the console program wrote below `root`, relative to it.
std::vector<std::string> PagesIn(const fs::path& root) {
  std::vector<std::string> pages;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".html")
      pages.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The page that loads every reader page in frames of both sizes.
std::string CheckPage(const std::vector<std::string>& pages) {
  const json sizes = json::array({json::array({kPhoneWidth, 844}), json::array({kScreenWidth, 800})});
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\" /></head><body style=\"margin:0\">\n"
         "<pre id=\"findings\"></pre>\n<script>const PAGES = " +
         json(pages).dump() + ";\nconst SIZES = " + sizes.dump() + ";</script>\n<script>\n" +
         test::ReadBytes(QUILL_MEASURE_SCRIPT) + "</script>\n</body></html>\n";
}

// The findings that measure.js wrote into the printed document.
json FindingsOf(const std::string& dom) {
  const std::string open = "<pre id=\"findings\">";
  const size_t start = dom.find(open);
  const size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos || end == start + open.size()) return json();
  return json::parse(dom.substr(start + open.size(), end - start - open.size()), nullptr, false);
}

// 0 (black) to 1 (white), from a computed "rgb(r, g, b)".
double Lightness(const std::string& colour) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(colour.c_str(), "rgb(%d, %d, %d", &r, &g, &b) != 3) return -1;
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

struct Scheme {
  const char* name;
  bool dark;
};

class ReaderPagesInBrowser : public testing::TestWithParam<Scheme> {};

TEST_P(ReaderPagesInBrowser, FitThePhoneReadWellAndLinkRight) {
  ASSERT_TRUE(fs::exists(kChromium)) << kChromium << " is missing: scripts/dev.sh apt installs it";
  test::TempDir dir;
  // Both page encodings: the browser must read the GB2312 page's declared
  // charset as well as UTF-8.
  for (const std::string encoding : {"gb2312", "utf-8"}) {
    WriteFolder(dir, "pages/" + encoding);
    const auto cli = test::RunProcess(
        QUILL_CLI_PATH, {"--reader", "-y", "-e", encoding, test::PathBytes(dir.Path() / "pages" / encoding)},
        std::chrono::seconds(30));
    ASSERT_EQ(cli.code, 0) << cli.err;
  }
  const fs::path root = dir.Path() / "pages";
  const std::vector<std::string> pages = PagesIn(root);
  ASSERT_GE(pages.size(), 8u);
  std::ofstream(root / "check.html", std::ios::binary) << CheckPage(pages);

  // The frames' own sizes are the viewports; the window only has to hold
  // them. Scroll bars are hidden, as on a phone, so that a viewport is the
  // frame's full width. To file:// each page is an origin of its own, so the
  // check page may read its frames only when allowed to. The scheme the
  // browser prefers is set both ways explicitly (0 dark, 1 light) rather
  // than left to the machine's default; --force-dark-mode alone also gives
  // dark in this chromium, and is kept for one that ignores the setting.
  const std::string scheme = GetParam().dark ? "0" : "1";
  std::vector<std::string> args = {"--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--hide-scrollbars",
                                   "--no-first-run",
                                   "--allow-file-access-from-files",
                                   "--user-data-dir=" + test::PathBytes(dir.Path() / "profile"),
                                   "--window-size=1400,1000",
                                   "--blink-settings=preferredColorScheme=" + scheme};
  if (GetParam().dark) args.push_back("--force-dark-mode");
  args.push_back("--dump-dom");
  args.push_back("file://" + test::PathBytes(root / "check.html"));
  const auto browser = test::RunProcess(kChromium, args, std::chrono::seconds(30));
  ASSERT_FALSE(browser.timedOut) << "chromium took more than 30 s:\n" << browser.err;
  ASSERT_EQ(browser.code, 0) << browser.err;
  const json found = FindingsOf(browser.out);
  ASSERT_TRUE(found.is_object()) << "no findings in the printed document:\n" << browser.out << browser.err;
  EXPECT_EQ(found["darkPreferred"], GetParam().dark);
  ASSERT_EQ(found["findings"].size(), pages.size() * 2);

  // Links of both kinds must have been seen, or the checks below prove nothing.
  int anchorLinks = 0;
  int fileLinks = 0;
  for (const json& f : found["findings"]) {
    const std::string page = f["page"];
    const int width = f["width"];
    SCOPED_TRACE(page + " at " + std::to_string(width));
    ASSERT_FALSE(f.contains("error")) << f["error"];
    const std::string background = f["background"];
    const double lightness = Lightness(background);
    std::printf("%s %s %d px: viewport %d, scroll width %d, background %s, text %s, body %.1f px font",
                GetParam().name, page.c_str(), width, f["viewportWidth"].get<int>(),
                f["scrollWidth"].get<int>(), background.c_str(), f["color"].get<std::string>().c_str(),
                f["bodyFontSize"].get<double>());
    if (f.contains("fontSize")) {
      std::printf(", paragraph %.1f px font, %.0f px wide, %d characters on its fullest line",
                  f["fontSize"].get<double>(), f["paragraphWidth"].get<double>(),
                  f["charactersPerLine"].get<int>());
    }
    std::printf("\n");

    EXPECT_EQ(f["viewportWidth"], width);
    EXPECT_NE(f["viewportMeta"].get<std::string>().find("width=device-width"), std::string::npos);
    if (width == kPhoneWidth) {
      EXPECT_LE(f["scrollWidth"].get<int>(), width) << "the page scrolls sideways";
    }
    if (GetParam().dark) {
      EXPECT_LT(lightness, 0.3) << "the dark scheme is not applied";
    } else {
      EXPECT_GT(lightness, 0.7);
    }
    EXPECT_GE(f["bodyFontSize"].get<double>(), 16);
    if (f.contains("fontSize")) {
      EXPECT_GE(f["fontSize"].get<double>(), 16);
      // Each text holds a paragraph that fills several lines on any screen,
      // so on a text's page its fullest line is the measure; other pages
      // (a picture's, a folder's contents) may have no such paragraph.
      fs::path source = root / test::Utf8Path(page);
      if (width == kScreenWidth && fs::exists(source.replace_extension(".txt"))) {
        EXPECT_LE(f["charactersPerLine"].get<int>(), 45);
        EXPECT_GE(f["charactersPerLine"].get<int>(), 30) << "the paragraph did not fill a line";
      }
    }
    for (const json& link : f["links"]) {
      const std::string href = link["href"];
      ++(link["file"] == "" ? anchorLinks : fileLinks);
      if (link["file"] == "") {
        EXPECT_EQ(link["anchorFound"], true) << "no anchor for " << href;
        continue;
      }
      const fs::path target = test::Utf8Path(link["file"].get<std::string>());
      EXPECT_TRUE(fs::exists(target)) << href << " names no file";
      const std::string id = link["id"];
      if (!id.empty() && fs::exists(target)) {
        EXPECT_NE(test::ReadBytes(target).find("id=\"" + id + "\""), std::string::npos)
            << "no anchor for " << href;
      }
    }
  }
  std::printf("%s: %d links within pages, %d to other pages, all checked\n", GetParam().name, anchorLinks,
              fileLinks);
  EXPECT_GT(anchorLinks, 0);
  EXPECT_GT(fileLinks, 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReaderPagesInBrowser,
                         testing::Values(Scheme{"Light", false}, Scheme{"Dark", true}), test::CaseName());

}  // namespace
}  // namespace quill
