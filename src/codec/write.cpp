#include "codec/write.h"

#include <new>
#include <string_view>

#include "codec/encode.h"
#include "platform/files.h"
#include "platform/run_error.h"

namespace quill {
namespace {

// After a failure the page file is dropped, so the former page stays as it
// was, and every other open file is closed; the failure itself is what is
// raised, not a second one met while closing.
void DiscardPageAndCloseAll(int16_t pageNo) {
  FileTable& files = FileTable::Instance();
  files.Discard(pageNo);
  try {
    files.CloseAll();
  } catch (const RunError&) {
  }
}

size_t WriteAnsiPage(TextView path, int16_t fileNo, TextView page) {
  FileTable& files = FileTable::Instance();
  files.Open(fileNo, path, OpenMode::kTextOutput);
  size_t lost = 0;
  try {
    lost = EncodeAnsiBlocks(page, [&](std::string_view block) { files.Write(fileNo, block); });
  } catch (...) {
    files.Discard(fileNo);
    throw;
  }
  // The page takes its path's place here, whole, or the former page stays.
  files.Close(fileNo);
  return lost;
}

}  // namespace

size_t WritePage(TextView path, int16_t fileNo, TextView page, PageEncoding encoding) {
  FileTable& files = FileTable::Instance();
  size_t lost = 0;
  switch (encoding) {
    case PageEncoding::Gb2312:
      lost = WriteAnsiPage(path, fileNo, page);
      break;
    case PageEncoding::Utf8:
      files.Open(fileNo, path, OpenMode::kBinaryWrite);
      WriteFile(fileNo, page);
      break;
    case PageEncoding::NotChosen:
      break;
  }
  files.Close(fileNo);
  return lost;
}

void WriteFile(int16_t fid, TextView s) {
  FileTable& files = FileTable::Instance();
  try {
    EncodeUtf8Blocks(s, [&](std::string_view block) { files.Write(fid, block); });
  } catch (const std::bad_alloc&) {
    DiscardPageAndCloseAll(fid);
    Raise(err::kOutOfMemory);
  } catch (...) {
    DiscardPageAndCloseAll(fid);
    throw;
  }
  // The page file is the only one open now. Closing it puts the page in its
  // path's place; a failure there (some file systems report a failed write
  // only at the close) is raised like any other.
  files.CloseAll();
}

}  // namespace quill
