#pragma once
// The two page encodings as bytes in memory, apart from any file, so that
// writing a page is one write of one buffer.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill {

// Bytes in a buffer sized for the worst case. The buffer is left uninitialised,
// so only the part that is filled ever takes memory.
struct EncodedBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;

  std::string_view View() const { return {data.get(), size}; }
};

// The mark EF BB BF, then the standard UTF-8 form of every character: a
// surrogate pair as one four-byte character, a lone surrogate as EF BF BD.
EncodedBytes EncodeUtf8Page(TextView page);

// The page through code page 936, no mark and nothing after it. `lost`, when
// given, receives how many characters the code page lacks (each became "?").
std::string EncodeAnsiPage(TextView page, size_t* lost = nullptr);

// The same bytes handed to `put` block by block, in order: a page of any size
// is written through one buffer of well under a megabyte, which the thread
// keeps, and never stands in memory whole a second time.
using BlockSink = std::function<void(std::string_view)>;
void EncodeUtf8Blocks(TextView page, const BlockSink& put);
// Gives how many characters code page 936 lacks (each became "?").
size_t EncodeAnsiBlocks(TextView page, const BlockSink& put);

}  // namespace quill
