// Replays saved inputs through a fuzz target without libFuzzer, so the plain
// and the sanitizer builds run every corpus file and every past find on each
// change. Each argument is a file, or a folder whose files are replayed in name
// order. A broken property aborts, as it does under the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// A path as UTF-8 for the messages: on Windows a path is UTF-16, and its
// narrow form would go through the ANSI code page.
std::string Shown(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", Shown(file).c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A buffer of exactly the input's size, as libFuzzer gives, so that the
  // address sanitizer sees a read past its end; never a null pointer, even
  // for an empty input.
  const auto data = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  // Named before it runs: whatever ends the process (a failed property, a
  // sanitizer report) leaves this line just above its own message.
  std::printf("replay: %s\n", Shown(file).c_str());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
    return 64;
  }
  size_t replayed = 0;
  for (int a = 1; a < argc; ++a) {
    const fs::path named = argv[a];
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(named, error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(named)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      // A folder with nothing in it would pass while testing nothing.
      if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs in %s\n", Shown(named).c_str());
        return 1;
      }
    } else {
      files.push_back(named);
    }
    for (const fs::path& file : files) {
      if (!Replay(file)) return 1;
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  return 0;
}
