// What the window costs a run. On a text of 1,000,000 lines:
//   ConsoleRun  - the run with a host whose pump does nothing, as the console
//                 program's does;
//   WindowRun   - the same run started by the window's Run button, pumping
//                 real window events;
//   StopLatency - from a Stop click being queued (by another thread, at a
//                 random moment in the first half of the composition) to
//                 the run's end (manual time, median, p90, worst), and to the
//                 Stop button's handler (click_handled_*). The difference is
//                 the run unwinding: dropping the page written so far. A
//                 click that comes after the run's last pump stops nothing;
//                 it is counted as missed and not timed.
// Compare WindowRun with ConsoleRun of the same run of this program.
//
//   window_bench [--benchmark_filter=...]   (runs on Qt's offscreen platform)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "platform/codepage.h"
#include "platform/text.h"
#include "run/run.h"
#include "window/frm_quillmere.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;

fs::path g_folder;

void MakeFolder() {
  g_folder = fs::temp_directory_path() / ("quillmere-window-bench-" + std::to_string(::getpid()));
  fs::create_directories(g_folder);
  std::string bytes;
  for (int i = 0; i < kLines; ++i) {
    bytes += quill::TextToAnsi(quill::FromUtf8("第 " + std::to_string(i + 1) + " 行：一行普通的文字  and some words"));
    bytes += "\r\n";
  }
  std::ofstream(g_folder / "long.txt", std::ios::binary) << bytes;
}

// The console program's kind of host: nothing to show, nothing to pump.
class QuietHost : public quill::RunHost {
 public:
  explicit QuietHost(quill::RunState& state) : state_(state) {}
  void SetStatus(const quill::Text&) override {}
  void LockControls() override {}
  void SetStopEnabled(bool) override {}
  void ResetControls() override {
    state_.sText.clear();
    state_.sHtml.clear();
  }
  quill::Answer AskYesNo(const quill::Text&, const quill::Text&) override { return quill::Answer::Yes; }
  void ShowMessage(const quill::Text&, quill::MessageKind, const quill::Text&) override {}
  void PumpEvents() override {}
  void Beep() override {}
  quill::Text FolderText() override { return quill::NativeToPath(g_folder.native()); }
  bool IncludeSubfolders() override { return false; }
  bool Gb2312Chosen() override { return true; }
  bool Utf8Chosen() override { return false; }

 private:
  quill::RunState& state_;
};

// Answers every question with Yes at once.
class YesDialogs : public quill::window::Dialogs {
 public:
  quill::Answer AskYesNo(QWidget*, const QString&, const QString&) override { return quill::Answer::Yes; }
  quill::Answer AskYesNoAll(QWidget*, const QString&, const QString&) override { return quill::Answer::Yes; }
  void ShowMessage(QWidget*, const QString&, quill::MessageKind, const QString&) override {}
  QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
  void OpenAddress(const QString&) override {}
};

// The window on screen, set to convert the bench folder alone.
void ShowOnFolder(quill::window::FrmQuillmere& w) {
  w.show();
  w.Check1->setChecked(false);
  w.TxtPath->setText(QString::fromStdString(g_folder.string()));
  QCoreApplication::processEvents();
}

void ConsoleRun(benchmark::State& st) {
  quill::RunState state;
  QuietHost host(state);
  for (auto _ : st) quill::RunConversion(state, host);
  st.SetItemsProcessed(st.iterations() * kLines);
}

void WindowRun(benchmark::State& st) {
  YesDialogs dialogs;
  quill::window::FrmQuillmere w(dialogs);
  ShowOnFolder(w);
  for (auto _ : st) w.CmdRun->click();
  st.SetItemsProcessed(st.iterations() * kLines);
}

void StopLatency(benchmark::State& st) {
  YesDialogs dialogs;
  quill::window::FrmQuillmere w(dialogs);
  ShowOnFolder(w);

  // The window answers while the page is composed, one pump before each
  // line, the text's first piece read just before the first. A timer that
  // fires at every real pump finds that moment: its first firing is the pump
  // before the text is opened, its second one the first pump of the
  // composition.
  std::mutex mutex;
  std::condition_variable started;
  bool composing = false;
  QTimer everyPump;
  everyPump.setInterval(0);
  int firings = 0;
  QObject::connect(&everyPump, &QTimer::timeout, &w, [&] {
    if (++firings < 2) return;
    everyPump.stop();
    std::lock_guard lock(mutex);
    composing = true;
    started.notify_one();
  });
  QObject::connect(&w, &quill::window::FrmQuillmere::statusShown, &w, [&](const QString& text) {
    if (!text.startsWith(QStringLiteral("总文件数"))) return;
    firings = 0;
    everyPump.start();
  });

  // The clicks come at random moments in the first half of a run's time,
  // which an undisturbed run measures first: a click after the run's end
  // can stop nothing, and a run takes well under the time it once did.
  const Clock::time_point before = Clock::now();
  w.CmdRun->click();
  const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count() / 2;

  std::mt19937 random(7);
  std::vector<double> latencies;
  std::vector<double> handled;
  Clock::time_point stopHandled;
  QObject::connect(w.CmdStop, &QPushButton::clicked, &w, [&] { stopHandled = Clock::now(); });
  int missed = 0;
  for (auto _ : st) {
    composing = false;
    Clock::time_point queued;
    const auto delay = std::chrono::milliseconds(random() % std::max<decltype(half)>(half, 1));
    std::thread clicker([&] {
      std::unique_lock lock(mutex);
      started.wait(lock, [&] { return composing; });
      lock.unlock();
      std::this_thread::sleep_for(delay);
      queued = Clock::now();
      QMetaObject::invokeMethod(w.CmdStop, [&w] { w.CmdStop->click(); }, Qt::QueuedConnection);
    });
    w.CmdRun->click();
    const Clock::time_point ended = Clock::now();
    {
      // A run that ended before its composition was seen lets the clicker go
      // all the same; its click then comes too late, which counts as missed.
      std::lock_guard lock(mutex);
      composing = true;
      started.notify_one();
    }
    clicker.join();
    // A click that came after the run's end must not stop the next run: it
    // reaches the Stop button now, while the button is disabled.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double latency = std::chrono::duration<double>(ended - queued).count();
    st.SetIterationTime(std::max(latency, 0.0));
    if (w.lblMsg->text() != QStringLiteral("转换过程被终止！")) {
      // The click came after the last pump of the run, which then ended as it
      // would have without it: there is no stop to time.
      ++missed;
      continue;
    }
    latencies.push_back(latency * 1000);
    handled.push_back(std::chrono::duration<double, std::milli>(stopHandled - queued).count());
  }
  if (latencies.empty()) {
    st.SkipWithError("no click came while the run could answer it");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  std::sort(handled.begin(), handled.end());
  st.counters["click_handled_median_ms"] = handled[handled.size() / 2];
  st.counters["click_handled_worst_ms"] = handled.back();
  st.counters["median_ms"] = latencies[latencies.size() / 2];
  st.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
  st.counters["worst_ms"] = latencies.back();
  st.counters["missed"] = missed;
}

}  // namespace

BENCHMARK(ConsoleRun)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(WindowRun)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(StopLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  MakeFolder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
  return 0;
}
