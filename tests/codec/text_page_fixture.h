#pragma once
// A text page written from a.txt to a.html in a temporary folder, with the
// line cursor at each hook, and the page composing the whole text at once
// makes, to compare it with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/text_page.h"
#include "page/page.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace quill::test {

using Cursor = std::pair<int32_t, int32_t>;  // the line cursor at a hook: start, end of the line before

inline constexpr size_t kMiB = size_t{1} << 20;

inline TextView Charset(PageEncoding encoding) { return encoding == PageEncoding::Utf8 ? u"utf-8" : u"gb2312"; }

inline TextPageParts Parts(PageEncoding encoding) {
  return {BeginTextPage(Charset(encoding), u"a"), Text(kTextPageEnd), Text(kPairOfSpacesMarkup), Text(kLineEndMarkup)};
}

// The page as composing the whole decoded text and encoding the whole page
// make it, with the line cursor at each hook and what the code page lost.
struct WholePage {
  std::string bytes;
  std::vector<Cursor> cursors;
  size_t lost = 0;
  TextForm form = TextForm::None;
};

// `charset` is the one the page names, by default its encoding's.
inline WholePage Whole(std::string text, PageEncoding encoding, TextView charset = {},
                       std::optional<Reading> named = std::nullopt) {
  if (charset.empty()) charset = Charset(encoding);
  WholePage whole;
  Text page;
  if (text.empty()) {
    page = ComposeEmptyTextPage(charset, u"a");
  } else {
    const TextReadResult read = DecodeTextBytes(std::span<char>(text.data(), text.size()), named);
    whole.form = read.form;
    int32_t start = 0, pos = 0;
    page = *ComposeTextPage(
        charset, u"a", read.text,
        [&] {
          whole.cursors.emplace_back(start, pos);
          return true;
        },
        &start, &pos);
  }
  whole.bytes = encoding == PageEncoding::Utf8 ? std::string(EncodeUtf8Page(page).View())
                                               : EncodeAnsiPage(page, &whole.lost);
  return whole;
}

inline std::string Repeat(std::string_view piece, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out.append(piece);
  return out;
}

class TextPageTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(files.FreeFile(), 1) << "a number was left open"; }

  // Writes the page of a.txt (holding `text`, unless it is none) at a.html.
  TextPageResult Write(const std::optional<std::string>& text, PageEncoding encoding, size_t piece = kTextPiece) {
    if (text) dir.Write("a.txt", *text);
    cursors.clear();
    TextPageCalls calls{[this] {
                          cursors.emplace_back(start, pos);
                          return hook ? hook(static_cast<int>(cursors.size())) : true;
                        },
                        [&] { return encodingNow ? encodingNow() : encoding; }, &start, &pos, named};
    return WriteTextPage(dir.TextOf("a.txt"), 1, dir.TextOf("a.html"), Parts(encoding), calls, piece);
  }

  // Every name in the folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(PathBytes(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  FileTable& files = FileTable::Instance();
  TempDir dir;
  int32_t start = 0, pos = 0;
  std::vector<Cursor> cursors;
  std::function<bool(int)> hook;            // the answer at the n-th call (from 1); go on when none
  std::function<PageEncoding()> encodingNow;  // the options; the encoding written with when none
  std::optional<Reading> named;               // how a text without a mark is read; detected when none
};

}  // namespace quill::test
