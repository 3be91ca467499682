#include "picture/image_property.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "picture/picture_probe.h"
#include "platform/files.h"
#include "platform/run_error.h"

namespace quill {
namespace {

// Reads the first bytes of the file at `path` into `head` in one read, under a
// file number of its own; bytes past the end of a shorter file stay as they
// were.
void ReadHead(TextView path, std::span<char> head) {
  FileTable& files = FileTable::Instance();
  const int16_t number = files.FreeFile();
  files.Open(number, path, OpenMode::kBinaryRead);
  try {
    const int64_t length = files.Length(number);
    files.ReadAll(number, head.first(static_cast<size_t>(std::clamp<int64_t>(length, 0, std::ssize(head)))));
  } catch (...) {
    try {
      files.Close(number);
    } catch (const RunError&) {
      // the read's own error is the one to report
    }
    throw;
  }
  files.Close(number);
}

// The rest of a JPEG whose frame header lies past the first read, read at
// offsets. Only a rare picture needs it, so the file is opened again rather
// than kept open for every picture.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(TextView path) : path_(path) {
    fd_ = ::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw ErrnoToRunError(errno, path);
  }
  ~FileBytes() override { ::close(fd_); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  size_t ReadAt(int64_t offset, std::span<uint8_t> out) override {
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw ErrnoToRunError(errno, path_);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

 private:
  TextView path_;
  int fd_;
};

}  // namespace

void ImageProperty::ReadImageInfo(TextView sFileName) {
  width_ = 0;
  height_ = 0;
  depth_ = 0;
  imageType_ = kNone;
  orientation_ = 1;

  // Zeroed, so that a short file reads as zeros past its end.
  const auto head = std::make_unique<uint8_t[]>(kHeadSize);
  ReadHead(sFileName, {reinterpret_cast<char*>(head.get()), kHeadSize});
  ProbeResult r = PictureProbe::Head(std::span<const uint8_t, kHeadSize>(head.get(), kHeadSize));
  if (r.resumes) {
    FileBytes file(sFileName);
    PictureProbe::Continue(r, file);
  }

  width_ = r.width;
  height_ = r.height;
  imageType_ = r.imageType;
  if (r.depth > 255) Raise(err::kOverflow);
  depth_ = static_cast<uint8_t>(r.depth);
  orientation_ = r.orientation;
}

}  // namespace quill
