// Detection and decoding of texts without a mark, together: any bytes give
// the same reading twice; each decoder reads them alike whole and in two
// pieces split anywhere, even inside a sequence; and the text page of any
// bytes is always written, in the form detection chose or the GB family.

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "codec/chinese.h"
#include "codec/decode.h"
#include "codec/text_page.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "page/page.h"
#include "platform/files.h"

using namespace quill;

namespace {

namespace fs = std::filesystem;

// The GB-family text of `in` read in two pieces split at `at`.
Text GbInTwo(std::span<const unsigned char> in, size_t at) {
  Text out;
  const size_t took = AppendGbPiece(out, in.first(at), false);
  AppendGbPiece(out, in.subspan(took), true);
  return out;
}

// The Big5 text of `in` in two pieces, or none where it is no Big5.
std::optional<Text> Big5InTwo(std::span<const unsigned char> in, size_t at) {
  Text out;
  size_t took = 0, rest = 0;
  if (!AppendBig5Piece(out, in.first(at), false, took)) return std::nullopt;
  if (!AppendBig5Piece(out, in.subspan(took), true, rest)) return std::nullopt;
  return out;
}

// A byte-order mark decides before detection, and a UTF-32 one refuses the
// text (00 00 FE FF among them, which no other mark begins with).
bool Marked(std::span<const unsigned char> in) {
  return (in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) ||
         (in.size() >= 2 && ((in[0] == 0xFE && in[1] == 0xFF) || (in[0] == 0xFF && in[1] == 0xFE))) ||
         (in.size() >= 4 && in[0] == 0 && in[1] == 0 && in[2] == 0xFE && in[3] == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says where the pieces split; the rest is the text.
  const size_t at = data[0] % size;
  const std::span<const unsigned char> in(data + 1, size - 1);
  if (in.empty() || Marked(in)) return 0;

  const Reading reading = DetectReading(in, true);
  QUILL_FUZZ_CHECK(DetectReading(in, true) == reading);

  Text whole;
  AppendGbPiece(whole, in, true);
  QUILL_FUZZ_CHECK(GbInTwo(in, std::min(at, in.size())) == whole);
  Text big5;
  size_t took = 0;
  const bool isBig5 = AppendBig5Piece(big5, in, true, took);
  const std::optional<Text> big5InTwo = Big5InTwo(in, std::min(at, in.size()));
  QUILL_FUZZ_CHECK(big5InTwo.has_value() == isBig5);
  QUILL_FUZZ_CHECK(!isBig5 || *big5InTwo == big5);

  std::string bytes(in.begin(), in.end());
  const TextReadResult first = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
  bytes.assign(in.begin(), in.end());
  const TextReadResult second = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
  QUILL_FUZZ_CHECK(first.form == second.form && first.text == second.text);
  // Big5 is read only where all of it is Big5; the GB family is the answer
  // to anything else.
  if (reading == Reading::Big5) QUILL_FUZZ_CHECK(first.form == (isBig5 ? TextForm::Big5 : TextForm::Gb18030));
  if (first.form == TextForm::Gb18030) QUILL_FUZZ_CHECK(first.text == whole);

  // The page is written, whatever the bytes.
  const fs::path& folder = fuzz::TheFolder("detect");
  const fs::path source = folder / "a.txt", target = folder / "a.html";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size()));
  const TextPageParts parts{BeginTextPage(u"utf-8", u"a"), Text(kTextPageEnd), Text(kPairOfSpacesMarkup),
                            Text(kLineEndMarkup)};
  const TextPageCalls calls{[] { return true; }, [] { return PageEncoding::Utf8; }};
  const TextPageResult page =
      WriteTextPage(fuzz::AsText(source.native()), 1, fuzz::AsText(target.native()), parts, calls, 4 + at);
  QUILL_FUZZ_CHECK(page.kind == TextPageResult::Written && page.form == first.form);
  QUILL_FUZZ_CHECK(fs::exists(target));
  fs::remove(target);
  fs::remove(source);
  return 0;
}
