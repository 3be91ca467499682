// head_pages FOLDER: the least a picture run must do, as a baseline for the
// end-to-end timing. For every picture under FOLDER (walked recursively, in
// no particular order) it opens the file, reads its first 512 bytes, closes
// it and writes beside it a page of the length a 320 x 240 picture's page
// has, under the picture's name with ".html" in place of its extension.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "page/page.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: head_pages FOLDER\n", stderr);
    return 64;
  }
  char head[512];
  int pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    const fs::path& p = entry.path();
    const std::string ext = p.extension().string();
    if (ext != ".gif" && ext != ".png" && ext != ".jpg" && ext != ".bmp") continue;
    const int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    if (::read(in, head, sizeof head) < 0) return 1;
    ::close(in);
    const std::string page = quill::TextToAnsi(quill::ComposePicturePage(
        u"gb2312", quill::NativeToPath(p.stem().native()), quill::NativeToPath(p.filename().native()), 320, 240));
    fs::path out = p;
    out.replace_extension(".html");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) return 1;
    ::close(fd);
    ++pictures;
  }
  return pictures > 0 ? 0 : 1;
}
