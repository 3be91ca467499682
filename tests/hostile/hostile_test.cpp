// Bad folders, run as a user runs the console program: a real process on a
// real tree, with a time limit. Whatever a folder holds, the program ends in
// time with a clear outcome, changes no file but the pages it was asked to
// write, and writes nothing outside the folder. What only one system can
// hold is in hostile_posix_test.cpp and hostile_windows_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "files/tree.h"
#include "hostile.h"
#include "picture/picture_fixtures.h"
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::HostileTest;
using test::kPng;
using test::Printable;

// ---------------------------------------------------------------------------
// Something other than a page of its own at the page's path: the program
// asks (when the system says something is there), is told yes, and refuses to
// write it. Nothing is changed, inside the folder or out.

using test::PageInTheWayTest;

TEST_P(PageInTheWayTest, IsNotWritten) {
  const auto& [way, encoding] = GetParam();
  Write("a.txt", "text");
  std::ofstream(Parent() / "outside.html") << "a page outside the folder";
  if (!way.place(In("a.html"), In("a.txt"), Parent())) GTEST_SKIP() << "making device nodes is not permitted";
  const test::ProcessResult r = Convert({"--yes", "-e", encoding.option});
  ExpectRunError(r, 75, "路径/文件访问错误", "a.txt");
  EXPECT_EQ(r.err.find("已经存在！是否覆盖？") != std::string::npos, way.asked) << r.err;
  ExpectOnlyPages({});
}

bool AFolder(const fs::path& page, const fs::path&, const fs::path&) { return fs::create_directory(page); }

bool AHardLinkToAFileOutside(const fs::path& page, const fs::path&, const fs::path& parent) {
  fs::create_hard_link(parent / "outside.html", page);
  return true;
}

bool AHardLinkToTheText(const fs::path& page, const fs::path& text, const fs::path&) {
  fs::create_hard_link(text, page);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, PageInTheWayTest,
    testing::Combine(testing::Values(test::InTheWayCase{"Folder", AFolder, true},
                                     test::InTheWayCase{"HardLinkOutside", AHardLinkToAFileOutside, true},
                                     test::InTheWayCase{"HardLinkToTheText", AHardLinkToTheText, true}),
                     testing::ValuesIn(test::kEncodings)),
    test::InTheWayName);

// ---------------------------------------------------------------------------
// Names every system allows.

using test::NameTest;

TEST_P(NameTest, GivesThePageTheSameBytes) {
  const test::NameCase& c = GetParam();
  Write(c.file, c.file.ends_with(".gif") ? test::Gif(3, 4, 0) : "text");
  for (const char* encoding : {"gb2312", "utf-8"}) {
    const test::ProcessResult r = Convert({"--yes", "-e", encoding});
    ExpectDone(r);
    ExpectOnlyPages({c.page});
  }
  EXPECT_NE(Read(c.page).find("<title>" + c.title + "</title>"), std::string::npos) << Printable(Read(c.page));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, NameTest,
    testing::Values(test::NameCase{"Spaces", " a  b .txt", " a  b .html", " a  b "},
                    test::NameCase{"ShellCharactersEverySystemAllows", "$(touch x) `id`;&[!]~#%{a,b}.txt",
                                   "$(touch x) `id`;&[!]~#%{a,b}.html", "$(touch x) `id`;&[!]~#%{a,b}"},
                    test::NameCase{"LikeAnOption", "-n.txt", "-n.html", "-n"},
                    test::NameCase{"Chinese", "中文 名.txt", "中文 名.html", "中文 名"},
                    test::NameCase{"Emoji", "\U0001F600 \U0001F4D6.txt", "\U0001F600 \U0001F4D6.html",
                                   "\U0001F600 \U0001F4D6"},
                    test::NameCase{"Dots", "a.b..txt", "a.b..html", "a.b."},
                    test::NameCase{"PictureInChinese", "照片 \U0001F4F7.gif", "照片 \U0001F4F7.html", "照片 \U0001F4F7"},
                    test::NameCase{"HostileSubfolder", "-y $(x) 中/b.txt", "-y $(x) 中/b.html", "b"}),
    test::CaseName());

// ---------------------------------------------------------------------------
// One file more than a run can count: the run ends while collecting, before
// a single page is written.

using test::TooManyTextsTest;

TEST_P(TooManyTextsTest, OverflowWithNothingWritten) {
  const test::CountCase& c = GetParam();
  for (int i = 0; i < c.inFolder; ++i) test::Touch(In(std::to_string(i) + ".txt"));
  for (int folder = 0; folder < c.subfolders; ++folder) {
    const std::string sub = "sub" + std::to_string(folder) + "/";
    fs::create_directory(In(sub));
    for (int i = 0; i < c.perSubfolder; ++i) test::Touch(In(sub + std::to_string(i) + ".txt"));
  }
  std::vector<std::string> options{"--yes"};
  if (c.flat) options.push_back("--flat");
  const test::ProcessResult r = Convert(options);
  ExpectRunError(r, 6, "溢出");
  EXPECT_EQ(r.err.find("正在转换第"), std::string::npos) << r.err;
  ExpectOnlyPages({});
}

// In folders of 2,048: Wine makes a file the slower the more its folder
// holds.
INSTANTIATE_TEST_SUITE_P(Hostile, TooManyTextsTest,
                         testing::Values(test::CountCase{"ManySubfolders", false, 2048, 15, 2048}),
                         test::CaseName());

// ---------------------------------------------------------------------------
// Pictures that are not what their names say, and a text that is a picture:
// each gets the page its name calls for.

struct PictureCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* encoding;
  std::string expected;  // in the page
};

class MisnamedTest : public HostileTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(MisnamedTest, GetsThePageItsNameCallsFor) {
  const PictureCase& c = GetParam();
  Write(c.file, c.bytes);
  const test::ProcessResult r = Convert({"-e", c.encoding});
  ExpectDone(r);
  const std::string page = fs::path(c.file).replace_extension(".html").string();
  ExpectOnlyPages({page});
  EXPECT_NE(Read(page).find(c.expected), std::string::npos) << Printable(Read(page));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MisnamedTest,
    testing::Values(
        PictureCase{"EmptyPicture", "e.png", "", "gb2312", "<img src=\"e.png\" width=\"0\" height=\"0\" />"},
        PictureCase{"TextNamedAsPicture", "t.gif", "hello, world\r\n", "gb2312",
                    "<img src=\"t.gif\" width=\"0\" height=\"0\" />"},
        PictureCase{"PngNamedAsGif", "p.gif", kPng, "gb2312", "<img src=\"p.gif\" width=\"16\" height=\"32\" />"},
        PictureCase{"CutJpeg", "j.jpg", "\xFF\xD8\xFF", "utf-8", "<img src=\"j.jpg\" width=\"0\" height=\"0\" />"},
        PictureCase{"PngNamedAsText", "x.txt", kPng, "gb2312", "NG\r\n<br />\x1A\r\n<br />"},
        PictureCase{"PngNamedAsTextInUtf8", "x.txt", kPng, "utf-8", "NG\r\n<br />\x1A\r\n<br />"}),
    test::CaseName());

}  // namespace
}  // namespace quill
