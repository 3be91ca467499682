// The folder walk against a plain recursive listing of the same tree: 100,000
// entries in 1,000 folders, a tenth of them convertible files.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/collect.h"

namespace {

namespace fs = std::filesystem;

// Ten folders below the start folder, 99 below each of them: 1,000 folders,
// each holding 99 files of which 10 are convertible.
constexpr int kTop = 10;
constexpr int kBelowEach = 99;
constexpr int kFilesPerFolder = 99;
constexpr int kConvertiblePerFolder = 10;
constexpr int kFolders = kTop * (1 + kBelowEach);
constexpr const char* kKinds[] = {".txt", ".jpg", ".PNG", ".gif", ".bmp"};

void FillFolder(const fs::path& folder) {
  fs::create_directory(folder);
  for (int i = 0; i < kFilesPerFolder; ++i) {
    const std::string name = "file" + std::to_string(i) +
                             (i < kConvertiblePerFolder ? kKinds[i % std::size(kKinds)] : ".dat");
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
}

// The tree, built once for the whole program and removed at its end.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-walk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    for (int t = 0; t < kTop; ++t) {
      const fs::path top = root_ / ("top" + std::to_string(t));
      FillFolder(top);
      for (int b = 0; b < kBelowEach; ++b) FillFolder(top / ("below" + std::to_string(b)));
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

// User and system time of the process so far, in milliseconds: the walk and
// the plain listing share the system's part, so the user part shows what the
// walk adds.
struct Times {
  double user = 0;
  double system = 0;
};

Times Now() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

void ReportTimes(benchmark::State& state, const Times& before) {
  const Times after = Now();
  const auto n = static_cast<double>(state.iterations());
  state.counters["user_ms"] = (after.user - before.user) / n;
  state.counters["sys_ms"] = (after.system - before.system) / n;
}

// Counts the entries below `folder` with the type the listing reports.
long ListRecursively(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) std::abort();
  long entries = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    ++entries;
    if (entry->d_type == DT_DIR) entries += ListRecursively(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  return entries;
}

void BM_PlainRecursiveListing(benchmark::State& state) {
  const std::string root = TheTree().Root().string();
  long entries = 0;
  const Times before = Now();
  for (auto _ : state) {
    entries = ListRecursively(root);
    benchmark::DoNotOptimize(entries);
  }
  ReportTimes(state, before);
  if (entries != kFolders * (1 + kFilesPerFolder)) std::abort();
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_FindFiles(benchmark::State& state) {
  const quill::Text start = quill::NativeToPath(TheTree().Root().string()) + quill::kSep;
  std::optional<std::vector<quill::Text>> files;
  const Times before = Now();
  for (auto _ : state) {
    files = quill::FindFiles(start, u"*.*", [] { return true; });
    benchmark::DoNotOptimize(files->data());
  }
  ReportTimes(state, before);
  if (files->size() != static_cast<size_t>(kFolders * kConvertiblePerFolder)) std::abort();
  state.counters["files"] = static_cast<double>(files->size());
}

BENCHMARK(BM_PlainRecursiveListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
