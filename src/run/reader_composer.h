#pragma once
// The reading layout as a page style of the streamed text page.

#include <utility>

#include "codec/text_page.h"
#include "page/reader_page.h"

namespace quill {

// The reading layout's composer, as the streamed text page takes one.
class ReaderComposer final : public TextComposer {
 public:
  explicit ReaderComposer(ReaderPageInfo info) : info_(std::move(info)) {}
  void BeginScan() override { page_.BeginScan(); }
  bool Scans(char16_t first) const override { return MayBeginHeading(first); }
  void Scan(std::string_view text) override { page_.Scan(text); }
  void EndScan() override { page_.EndScan(); }
  std::string_view Begin(TextForm form, PageEncoding encoding) override {
    info_.traditional = form == TextForm::Big5;
    return page_.Begin(info_, encoding == PageEncoding::Gb2312 ? PageBytes::CodePage : PageBytes::Utf8);
  }
  std::string_view Compose(std::string_view text) override { return page_.Compose(text); }
  std::string_view Finish() override { return page_.Finish(); }
  size_t Lost() const override { return page_.Lost(); }

 private:
  ReaderPageInfo info_;
  ReaderTextPage page_;
};

}  // namespace quill
