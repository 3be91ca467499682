#pragma once
// Writing a page in the encoding the options show at that moment.

#include <cstdint>

#include "platform/text.h"

namespace quill {

enum class PageEncoding { Gb2312, Utf8, NotChosen };

// Writes `page` to `path` under `fileNo` and closes the number again.
// Gb2312: through code page 936, no mark. Utf8: mark EF BB BF, then WriteFile.
// NotChosen: nothing is opened or written. The page takes the path's place
// whole when it is complete; on any failure the former file at the path stays
// as it was and the failure raises RunError. Returns
// how many characters code page 936 lacks and the page got as "?" (0 for UTF-8);
// `bytes`, when given and a page was written, receives its size.
size_t WritePage(TextView path, int16_t fileNo, TextView page, PageEncoding encoding, int64_t* bytes = nullptr);

// `fid` is a page file just opened for binary writing; writes the mark and the
// standard UTF-8 form of `s`, then closes every open file, which puts the page
// in its path's place. Failures drop the page, close the files and raise
// RunError.
void WriteFile(int16_t fid, TextView s);

}  // namespace quill
