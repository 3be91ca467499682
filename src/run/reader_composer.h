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
  void Scan(TextView piece) override { page_.Scan(piece); }
  void EndScan() override { page_.EndScan(); }
  void Begin(TextForm form, Text& page) override {
    info_.traditional = form == TextForm::Big5;
    page_.Begin(info_, page);
  }
  void Compose(TextView piece, Text& page) override { page_.Compose(piece, page); }
  void Finish(Text& page) override { page_.Finish(page); }

 private:
  ReaderPageInfo info_;
  ReaderTextPage page_;
};

}  // namespace quill
