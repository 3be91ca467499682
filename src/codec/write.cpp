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

// Writes each block under `fileNo`, adding its size to `written`.
BlockSink Writing(int16_t fileNo, int64_t& written) {
  return [fileNo, &written](std::string_view block) {
    FileTable::Instance().Write(fileNo, block);
    written += static_cast<int64_t>(block.size());
  };
}

size_t WriteAnsiPage(TextView path, int16_t fileNo, TextView page, int64_t& written) {
  FileTable& files = FileTable::Instance();
  files.Open(fileNo, path, OpenMode::kTextOutput);
  size_t lost = 0;
  try {
    lost = EncodeAnsiBlocks(page, Writing(fileNo, written));
  } catch (...) {
    files.Discard(fileNo);
    throw;
  }
  // The page takes its path's place here, whole, or the former page stays.
  files.Close(fileNo);
  return lost;
}

// WriteFile, adding the size of what it wrote to `written`.
void WriteUtf8File(int16_t fid, TextView s, int64_t& written) {
  FileTable& files = FileTable::Instance();
  try {
    EncodeUtf8Blocks(s, Writing(fid, written));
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

}  // namespace

size_t WritePage(TextView path, int16_t fileNo, TextView page, PageEncoding encoding, int64_t* bytes) {
  FileTable& files = FileTable::Instance();
  size_t lost = 0;
  int64_t written = 0;
  switch (encoding) {
    case PageEncoding::Gb2312:
      lost = WriteAnsiPage(path, fileNo, page, written);
      break;
    case PageEncoding::Utf8:
      files.Open(fileNo, path, OpenMode::kBinaryWrite);
      WriteUtf8File(fileNo, page, written);
      break;
    case PageEncoding::NotChosen:
      break;
  }
  files.Close(fileNo);
  if (bytes && encoding != PageEncoding::NotChosen) *bytes = written;
  return lost;
}

void WriteFile(int16_t fid, TextView s) {
  int64_t written = 0;
  WriteUtf8File(fid, s, written);
}

}  // namespace quill
