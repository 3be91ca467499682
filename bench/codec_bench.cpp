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
//   detect_share   time detection takes on the file's first bytes / time of
//                  the path: what choosing the reading adds
// A tree of many small texts (BM_SmallTexts) gives the same share for the
// cost per file; a Big5 text goes the same path as the GBK one.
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
#include <cmath>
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

#include "codec/chinese.h"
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

// One line of the generated text: mostly Chinese (simplified, or traditional
// for Big5) or mostly ASCII, without a pair of spaces, ended by CR LF.
Text MakeLine(uint32_t seed, bool traditional = false) {
  static const TextView kSimplified[] = {u"春眠不觉晓，处处闻啼鸟。",   u"夜来风雨声，花落知多少。",
                                         u"白日依山尽，黄河入海流。",   u"欲穷千里目，更上一层楼。",
                                         u"床前明月光，疑是地上霜。",   u"举头望明月，低头思故乡。",
                                         u"文件转换工具把文本变成网页", u"请选择编码并开始转换"};
  static const TextView kTraditional[] = {u"春眠不覺曉，處處聞啼鳥。",   u"夜來風雨聲，花落知多少。",
                                          u"白日依山盡，黃河入海流。",   u"欲窮千里目，更上一層樓。",
                                          u"床前明月光，疑是地上霜。",   u"舉頭望明月，低頭思故鄉。",
                                          u"文件轉換工具把文本變成網頁", u"請選擇編碼並開始轉換"};
  const auto& kChinese = traditional ? kTraditional : kSimplified;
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

// Big5 bytes of a text whose characters Big5 holds, from the decoder's own
// table.
std::string ToBig5(TextView text) {
  static const std::vector<uint16_t> pairs = [] {
    std::vector<uint16_t> t(0x10000);
    for (unsigned lead = 0xFE; lead >= 0xA1; --lead) {
      for (unsigned trail = 0xFE; trail >= 0x40; --trail) {
        if (const uint32_t cp = Big5Pair(lead, trail); cp != 0 && cp < 0x10000) t[cp] = static_cast<uint16_t>(lead << 8 | trail);
      }
    }
    return t;
  }();
  std::string out;
  for (const char16_t u : text) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (pairs[u] != 0) {
      out += static_cast<char>(pairs[u] >> 8);
      out += static_cast<char>(pairs[u] & 0xFF);
    } else {
      out += '?';
    }
  }
  return out;
}

// The generated inputs in a temporary folder, removed at exit.
struct Inputs {
  fs::path dir;
  fs::path gbk;   // no mark
  fs::path utf8;  // with a mark, the same text
  fs::path big5;  // no mark, the same lines in traditional characters
  fs::path small; // a folder of small GBK and Big5 texts
  size_t gbkSize = 0;
  size_t utf8Size = 0;
  size_t big5Size = 0;

  Inputs() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    gbk = dir / "gbk.txt";
    utf8 = dir / "utf8.txt";
    big5 = dir / "big5.txt";
    small = dir / "small";
    std::vector<std::string> gbkLines, utf8Lines, big5Lines;
    for (uint32_t i = 0; i < 512; ++i) {
      const Text line = MakeLine(i * 2654435761u);
      gbkLines.push_back(TextToAnsi(line));
      utf8Lines.emplace_back(EncodeUtf8Page(line).View().substr(3));
      big5Lines.push_back(ToBig5(MakeLine(i * 2654435761u, true)));
    }
    std::ofstream g(gbk, std::ios::binary), u(utf8, std::ios::binary), b(big5, std::ios::binary);
    u << "\xEF\xBB\xBF";
    utf8Size = 3;
    const size_t target = TargetBytes();
    for (uint32_t i = 0; gbkSize < target; ++i) {
      const size_t k = (i * 7919u + (i >> 9)) % gbkLines.size();
      g << gbkLines[k];
      u << utf8Lines[k];
      b << big5Lines[k];
      gbkSize += gbkLines[k].size();
      utf8Size += utf8Lines[k].size();
      big5Size += big5Lines[k].size();
    }
    // 400 texts of 1 KB to 64 KB, spread evenly on a log scale, GBK and Big5
    // by turns: the many small texts of a tree, where the cost per file counts.
    fs::create_directories(small);
    for (uint32_t n = 0; n < 400; ++n) {
      const size_t size = static_cast<size_t>(1024 * std::exp2(6.0 * n / 400));
      const auto& lines = n % 2 == 0 ? gbkLines : big5Lines;
      std::ofstream t(small / ("t" + std::to_string(n) + ".txt"), std::ios::binary);
      for (size_t k = n, put = 0; put < size; ++k) {
        t << lines[k % lines.size()];
        put += lines[k % lines.size()].size();
      }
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

// The time detection takes on the first bytes of `in`, as the text page
// hands them to it: the best of a few, in seconds.
double DetectionSeconds(const fs::path& in) {
  std::string window(kDetectWindow, '\0');
  std::ifstream(in, std::ios::binary).read(window.data(), static_cast<std::streamsize>(window.size()));
  const size_t n = std::min<size_t>(window.size(), fs::file_size(in));
  double best = 1e9;
  for (int k = 0; k < 5; ++k) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(
        DetectReading(std::span(reinterpret_cast<const unsigned char*>(window.data()), n), n == fs::file_size(in)));
    best = std::min(best, Since(start));
  }
  return best;
}

enum class Input { Gbk, Utf8, Big5 };

void BM_TextPath(benchmark::State& state, Input input, PageEncoding encoding) {
  const Inputs& inputs = GetInputs();
  const fs::path& in = input == Input::Utf8 ? inputs.utf8 : input == Input::Big5 ? inputs.big5 : inputs.gbk;
  const double sizeKb =
      static_cast<double>(input == Input::Utf8 ? inputs.utf8Size : input == Input::Big5 ? inputs.big5Size
                                                                                          : inputs.gbkSize) /
      1024;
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
  state.counters["detect_share"] = pathSeconds > 0 ? DetectionSeconds(in) * runs / pathSeconds : 0;
}

// A few runs each: every run is a pass over the whole file in two children.
void TextPathRuns(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_TextPath, GbkToGb2312, Input::Gbk, PageEncoding::Gb2312)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, GbkToUtf8, Input::Gbk, PageEncoding::Utf8)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Utf8ToGb2312, Input::Utf8, PageEncoding::Gb2312)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Utf8ToUtf8, Input::Utf8, PageEncoding::Utf8)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Big5ToGb2312, Input::Big5, PageEncoding::Gb2312)->Apply(TextPathRuns);
BENCHMARK_CAPTURE(BM_TextPath, Big5ToUtf8, Input::Big5, PageEncoding::Utf8)->Apply(TextPathRuns);

// The text path over a folder of small texts, each page written in turn,
// and detection alone over each text's first bytes: the share detection
// takes where the cost per file counts.
void BM_SmallTexts(benchmark::State& state) {
  const Inputs& inputs = GetInputs();
  std::vector<fs::path> texts;
  for (const auto& entry : fs::directory_iterator(inputs.small)) {
    if (entry.path().extension() == ".txt") texts.push_back(entry.path());
  }
  double pathSeconds = 0, detectSeconds = 0;
  for (auto _ : state) {
    // Each page is a stage of its own: the whole loop is timed here.
    const auto start = Clock::now();
    const Outcome path = InChild([&](Stages& s) {
      for (const fs::path& text : texts) {
        TextPath(text, fs::path(text).replace_extension(".html"), PageEncoding::Utf8, s);
      }
    });
    const double seconds = Since(start);
    if (!path.ok) {
      state.SkipWithError("a case failed");
      break;
    }
    state.SetIterationTime(seconds);
    pathSeconds += seconds;
    for (const fs::path& text : texts) detectSeconds += DetectionSeconds(text);
  }
  state.counters["texts"] = static_cast<double>(texts.size());
  state.counters["detect_share"] = pathSeconds > 0 ? detectSeconds / pathSeconds : 0;
}
BENCHMARK(BM_SmallTexts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
