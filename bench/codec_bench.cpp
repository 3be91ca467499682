// Reading texts and writing pages at size.
//
// The whole text path (read, decode, compose the text page, encode, write,
// piece by piece) is measured against reading the same file whole and writing
// it back unchanged, in the same run, and each case runs in a child process of
// its own so that its peak resident memory is its own. Counters:
//   x_baseline     time of the path / time of the plain read and write back
//   x_baseline_cpu the same for the processor time (user and system), which a
//                  busy machine disturbs less
//   peak_mib       growth of the peak resident memory over what the child
//                  held at its start, in MiB: the same for a text of any size
//   baseline_peak_mib  the same for the read and write back, about the file
// Decoding and encoding a whole text in memory (what the tests compare the
// pages with) are given in bytes of the text file a second, beside a plain
// memcpy of as many bytes.
//
// QUILL_BENCH_MB sets the size of the generated text (100 by default).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/text_page.h"
#include "codec/write.h"
#include "page/page.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

size_t TargetBytes() {
  const char* mb = std::getenv("QUILL_BENCH_MB");
  const long value = mb ? std::atol(mb) : 100;
  return static_cast<size_t>(std::max(1L, value)) << 20;
}

// One line of the generated text: mostly Chinese or mostly ASCII, without a
// pair of spaces, ended by CR LF.
Text MakeLine(uint32_t seed) {
  static const TextView kChinese[] = {u"春眠不觉晓，处处闻啼鸟。",   u"夜来风雨声，花落知多少。",
                                      u"白日依山尽，黄河入海流。",   u"欲穷千里目，更上一层楼。",
                                      u"床前明月光，疑是地上霜。",   u"举头望明月，低头思故乡。",
                                      u"文件转换工具把文本变成网页", u"请选择编码并开始转换"};
  static const TextView kAscii[] = {u"The quick brown fox jumps over the lazy dog.",
                                    u"Lorem ipsum dolor sit amet, consectetur adipiscing elit.",
                                    u"version 1.2.3 build 4567 (release)",
                                    u"<b>tags & entities</b> stay as text",
                                    u"C:\\path\\to\\file.txt",
                                    u"0123456789 abcdef ghijkl"};
  auto pick = [&seed](auto& list) -> TextView {
    seed = seed * 1103515245u + 12345u;
    return list[(seed >> 16) % std::size(list)];
  };
  Text line = u"第";
  line.append(Decimal(seed % 100000)).append(u"行 ");
  if (seed % 2 == 0) {
    line.append(pick(kChinese))
        .append(pick(kChinese))
        .append(u" ")
        .append(pick(kAscii))
        .append(pick(kChinese));
  } else {
    line.append(pick(kAscii)).append(u" ").append(pick(kChinese)).append(u" ").append(pick(kAscii));
  }
  line.append(kCrLf);
  return line;
}

// The generated inputs in a temporary folder, removed at exit.
struct Inputs {
  fs::path dir;
  fs::path gbk;   // no mark
  fs::path utf8;  // with a mark, the same text
  size_t gbkSize = 0;
  size_t utf8Size = 0;

  Inputs() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    gbk = dir / "gbk.txt";
    utf8 = dir / "utf8.txt";
    std::vector<std::string> gbkLines, utf8Lines;
    for (uint32_t i = 0; i < 512; ++i) {
      const Text line = MakeLine(i * 2654435761u);
      gbkLines.push_back(TextToAnsi(line));
      utf8Lines.emplace_back(EncodeUtf8Page(line).View().substr(3));
    }
    std::ofstream g(gbk, std::ios::binary), u(utf8, std::ios::binary);
    u << "\xEF\xBB\xBF";
    utf8Size = 3;
    const size_t target = TargetBytes();
    for (uint32_t i = 0; gbkSize < target; ++i) {
      const size_t k = (i * 7919u + (i >> 9)) % gbkLines.size();
      g << gbkLines[k];
      u << utf8Lines[k];
      gbkSize += gbkLines[k].size();
      utf8Size += utf8Lines[k].size();
    }
  }
  ~Inputs() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const Inputs& GetInputs() {
  static const Inputs inputs;
  return inputs;
}

Text PathOf(const fs::path& p) {
  return NativeToPath(p.native());
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t len = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, len, field) == 0) return std::atol(line.c_str() + len + 1);
  }
  return 0;
}

using Clock = std::chrono::steady_clock;

// The processor time of this process, user and system: on a busy machine it
// says more than the wall clock.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one case measured in its child: the time of each stage (read and
// decode, compose, encode and write) and the peak resident memory of each,
// above what the child held at its start.
struct Outcome {
  static constexpr int kStages = 3;
  double seconds[kStages] = {};
  double cpuSeconds = 0;  // user and system time of the whole case
  long peakKb[kStages] = {};
  bool ok = false;

  double Total() const { return seconds[0] + seconds[1] + seconds[2]; }
  long Peak() const { return std::max({peakKb[0], peakKb[1], peakKb[2]}); }
};

// Times the stages of a case. The kernel's high-water mark is reset to the
// present size before each stage, outside the timed part, so each stage's
// peak is its own.
class Stages {
 public:
  explicit Stages(Outcome& out) : out_(out), startKb_(StatusKb("VmRSS:")) {}

  template <class Step>
  void Run(int stage, Step&& step) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    step();
    out_.seconds[stage] = Since(start);
    out_.cpuSeconds += CpuSeconds() - cpuStart;
    out_.peakKb[stage] = StatusKb("VmHWM:") - startKb_;
  }

 private:
  Outcome& out_;
  long startKb_;
};

// Runs `work` in a child process of its own, so that its peak is its own.
Outcome InChild(const std::function<void(Stages&)>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Outcome out;
    Stages stages(out);
    try {
      work(stages);
      out.ok = true;
    } catch (...) {
    }
    [[maybe_unused]] const ssize_t put = ::write(fds[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome out;
  if (pid < 0 || ::read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = {};
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return out;
}

// The baseline: the file read in one read and written back unchanged.
void CopyBack(const fs::path& in, const fs::path& out, Stages& stages) {
  FileTable& files = FileTable::Instance();
  const int16_t no = files.FreeFile();
  std::unique_ptr<char[]> bytes;
  size_t n = 0;
  stages.Run(0, [&] {
    files.Open(no, PathOf(in), OpenMode::kBinaryRead);
    n = static_cast<size_t>(files.Length(no));
    bytes = std::make_unique<char[]>(n);
    files.ReadAll(no, std::span<char>(bytes.get(), n));
    files.Close(no);
  });
  stages.Run(2, [&] {
    files.Open(no, PathOf(out), OpenMode::kBinaryWrite);
    files.Write(no, std::string_view(bytes.get(), n));
    files.Close(no);
  });
}

// The text path as the run takes it: read, composed and written piece by
// piece, in one stage.
void TextPath(const fs::path& in, const fs::path& out, PageEncoding encoding, Stages& stages) {
  const TextView charset = encoding == PageEncoding::Utf8 ? u"utf-8" : u"gb2312";
  const TextPageParts parts{BeginTextPage(charset, u"text"), Text(kTextPageEnd), Text(kPairOfSpacesMarkup),
                            Text(kLineEndMarkup)};
  const TextPageCalls calls{[] { return true; }, [encoding] { return encoding; }};
  stages.Run(0, [&] { WriteTextPage(PathOf(in), FileTable::Instance().FreeFile(), PathOf(out), parts, calls); });
}

void BM_TextPath(benchmark::State& state, bool utf8Input, PageEncoding encoding) {
  const Inputs& inputs = GetInputs();
  const fs::path& in = utf8Input ? inputs.utf8 : inputs.gbk;
  const double sizeKb = static_cast<double>(utf8Input ? inputs.utf8Size : inputs.gbkSize) / 1024;
  const fs::path copy = inputs.dir / "copy.txt", page = inputs.dir / "page.html";
  double pathSeconds = 0, baseSeconds = 0, pathCpu = 0, baseCpu = 0;
  long peakKb = 0, basePeakKb = 0;
  for (auto _ : state) {
    fs::remove(copy);
    const Outcome base = InChild([&](Stages& s) { CopyBack(in, copy, s); });
    fs::remove(page);
    const Outcome path = InChild([&](Stages& s) { TextPath(in, page, encoding, s); });
    if (!base.ok || !path.ok) {
      state.SkipWithError("a case failed");
      break;
    }
    state.SetIterationTime(path.Total());
    pathSeconds += path.Total();
    baseSeconds += base.Total();
    pathCpu += path.cpuSeconds;
    baseCpu += base.cpuSeconds;
    peakKb = std::max(peakKb, path.Peak());
    basePeakKb = std::max(basePeakKb, base.Peak());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["x_baseline"] = baseSeconds > 0 ? pathSeconds / baseSeconds : 0;
  state.counters["x_baseline_cpu"] = baseCpu > 0 ? pathCpu / baseCpu : 0;
  state.counters["baseline_ms"] = 1e3 * baseSeconds / runs;
  state.counters["peak_mib"] = static_cast<double>(peakKb) / 1024;
  state.counters["baseline_peak_mib"] = static_cast<double>(basePeakKb) / 1024;
  state.counters["file_MB"] = sizeKb / 1024;
}

// A few runs each: every run is a pass over the whole file in two children.
void TextPathRuns(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_TextPath, GbkToGb2312, false, PageEncoding::Gb2312)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, GbkToUtf8, false, PageEncoding::Utf8)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Utf8ToGb2312, true, PageEncoding::Gb2312)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Utf8ToUtf8, true, PageEncoding::Utf8)->Apply(TextPathRuns);

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's bytes, decoded once more for each iteration (neither decoding
// changes them).
void BM_Decode(benchmark::State& state, bool utf8Input) {
  std::string bytes = ReadWhole(utf8Input ? GetInputs().utf8 : GetInputs().gbk);
  for (auto _ : state) {
    TextReadResult r = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size()));
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_Decode, Gbk, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, Utf8, true)->Unit(benchmark::kMillisecond);

// Encoding the decoded text back to the bytes of a file of either encoding;
// the rate counts the bytes made.
void BM_Encode(benchmark::State& state, PageEncoding encoding) {
  std::string bytes = ReadWhole(GetInputs().gbk);
  const Text text = DecodeTextBytes(std::span<char>(bytes.data(), bytes.size())).text;
  bytes = {};
  size_t made = 0;
  for (auto _ : state) {
    if (encoding == PageEncoding::Utf8) {
      const EncodedBytes out = EncodeUtf8Page(text);
      benchmark::DoNotOptimize(out.data.get());
      made += out.size;
    } else {
      const std::string out = EncodeAnsiPage(text);
      benchmark::DoNotOptimize(out.data());
      made += out.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(made));
}
BENCHMARK_CAPTURE(BM_Encode, Gb2312, PageEncoding::Gb2312)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Utf8, PageEncoding::Utf8)->Unit(benchmark::kMillisecond);

// A plain copy of as many bytes as the GBK file holds, into a fresh buffer as
// the decoders and encoders have.
void BM_Memcpy(benchmark::State& state) {
  const std::string bytes = ReadWhole(GetInputs().gbk);
  for (auto _ : state) {
    auto out = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(out.get(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
