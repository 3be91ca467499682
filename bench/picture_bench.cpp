// The picture probe over 2,000 pictures of the four formats, 1 KB to 2 MB
// each, against the least any probe must do: open each file and read its
// first 65,536 bytes. Some of the larger JPEGs carry their frame header behind
// a few hundred KiB of metadata, as photographs do, and need the walk to go on
// in the file.
//
//   picture_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/picture/picture_fixtures.h"
#include "picture/image_property.h"
#include "picture/picture_probe.h"
#include "platform/text.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int kFiles = 2000;
constexpr double kMinSize = 1024, kMaxSize = 2 << 20;

// The head of a picture of kind `i % 4`; the rest of the file is random bytes.
Bytes PictureHead(int i, size_t size, std::mt19937& rng) {
  const auto width = static_cast<uint16_t>(16 + rng() % 4000);
  const auto height = static_cast<uint16_t>(16 + rng() % 3000);
  switch (i % 4) {
    case 0: {
      static constexpr uint8_t kColourTypes[] = {0, 2, 3, 4, 6};
      return test::Png(width, height, 8, kColourTypes[rng() % 5]);
    }
    case 1:
      return test::Gif(width, height, 0xF7);
    case 2:
      return test::Bmp(width, rng() % 2 == 0 ? height : -height, 24);
    default: {
      Bytes head = test::Soi() + test::App0() + test::ExifApp1(true, static_cast<uint16_t>(1 + rng() % 8));
      // Half the JPEGs of 512 KiB or more keep a quarter of their size in
      // metadata ahead of the frame header.
      if (size >= (512 << 10) && i % 8 == 3) head += test::Filler(size / 4);
      return head + test::Segment(0xDB, 65) + test::Frame(0xC0, height, width, 3) + test::Sos();
    }
  }
}

class PictureFolder {
 public:
  PictureFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;

    std::mt19937 rng(4);
    std::vector<char> noise(4 << 20);
    for (char& c : noise) c = static_cast<char>(rng());
    std::uniform_real_distribution<double> logSize(std::log(kMinSize), std::log(kMaxSize));
    const char* kSuffixes[] = {".png", ".gif", ".bmp", ".jpg"};
    for (int i = 0; i < kFiles; ++i) {
      const auto size = static_cast<size_t>(std::exp(logSize(rng)));
      const Bytes head = PictureHead(i, size, rng);
      const fs::path file = dir_ / ("picture" + std::to_string(i) + kSuffixes[i % 4]);
      std::FILE* out = std::fopen(file.c_str(), "wb");
      if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
      std::fwrite(head.data(), 1, head.size(), out);
      for (size_t left = size > head.size() ? size - head.size() : 0; left > 0;) {
        const size_t n = std::min(left, noise.size() - 1);
        std::fwrite(noise.data() + rng() % (noise.size() - n), 1, n, out);
        left -= n;
      }
      std::fclose(out);
      total_ += std::max(size, head.size());
      if (head.size() > kHeadSize) ++farFrames_;
      native_.push_back(file.native());
      text_.push_back(NativeToPath(file.native()));
    }
    if (total_ >= (size_t{1} << 30)) throw std::runtime_error("the picture folder grew past 1 GB");
  }
  ~PictureFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

  const std::vector<std::string>& Native() const { return native_; }
  const std::vector<Text>& Paths() const { return text_; }
  size_t Total() const { return total_; }
  // JPEGs whose frame header lies past the first read.
  int FarFrames() const { return farFrames_; }

 private:
  fs::path dir_;
  std::vector<std::string> native_;
  std::vector<Text> text_;
  size_t total_ = 0;
  int farFrames_ = 0;
};

const PictureFolder& Folder() {
  static const PictureFolder folder;
  return folder;
}

void BM_OpenAndRead64K(benchmark::State& state) {
  const auto& files = Folder().Native();
  std::vector<char> head(kHeadSize);
  for (auto _ : state) {
    for (const std::string& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("open failed");
        return;
      }
      size_t done = 0;
      for (ssize_t got;
           done < head.size() && (got = ::read(fd, head.data() + done, head.size() - done)) > 0;) {
        done += static_cast<size_t>(got);
      }
      benchmark::DoNotOptimize(head.data());
      ::close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["MB"] = static_cast<double>(Folder().Total()) / 1e6;
}

void BM_ReadImageInfo(benchmark::State& state) {
  const auto& files = Folder().Paths();
  ImageProperty probe;
  for (auto _ : state) {
    for (const Text& file : files) {
      probe.ReadImageInfo(file);
      benchmark::DoNotOptimize(probe.Width() + probe.Height());
      if (probe.ImageType() == 0) {
        state.SkipWithError("a picture was not recognised");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["far_frames"] = Folder().FarFrames();
}

BENCHMARK(BM_OpenAndRead64K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageInfo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
