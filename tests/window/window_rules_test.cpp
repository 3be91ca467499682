// The window's decisions, without widgets.

#include <QDir>
#include <QTest>

#include "platform/int16.h"
#include "run/run_host.h"
#include "support/temp_dir.h"
#include "window/window_rules.h"

using namespace quill::window;
using namespace std::chrono_literals;

// Each private slot is one Qt Test case run in declaration order by QTest::qExec; the cases call
// the window's rule functions directly, so no widget is ever created.
class WindowRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void addresses() {
    QCOMPARE(MakerAddress(), QStringLiteral("http://www.example.com"));
    QCOMPARE(HelpAddress(), QStringLiteral("http://www.example.com/thread-8103-1-1.html"));
  }

  // The client area is held in twips; these pixel sizes match the fixed window size the window
  // test expects.
  void clientAreaInPixels() {
    QCOMPARE(TwipsToPixels(kClientArea.width), 366);
    QCOMPARE(TwipsToPixels(kClientArea.height), 236);
  }

  // Each row feeds folderBoxText once: a closing separator is dropped unless the path is the root
  // itself, and a doubled root folds to a single one.
  void folderBoxText_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/usr/local/bin" << "/usr/local/bin";
    QTest::newRow("closing separator") << "/opt/quillmere/" << "/opt/quillmere";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("root twice") << "//" << "/";
  }
  void folderBoxText() {
    QFETCH(QString, programFolder);
    QFETCH(QString, expected);
    QCOMPARE(FolderBoxText(programFolder), expected);
  }

  // bStop is carried as int so values other than kTrue and kFalse can be tried; the row with 1
  // shows any non-zero flag counts as idle and closes without asking.
  void closeRequest_data() {
    QTest::addColumn<int>("bStop");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("ends");
    QTest::newRow("idle closes") << int{quill::kTrue} << false << false << false;
    QTest::newRow("any non-zero flag is idle") << 1 << false << false << false;
    QTest::newRow("running, Yes ends") << int{quill::kFalse} << true << true << true;
    QTest::newRow("running, No stays") << int{quill::kFalse} << false << true << false;
  }
  void closeRequest() {
    QFETCH(int, bStop);
    QFETCH(bool, yes);
    QFETCH(bool, asks);
    QFETCH(bool, ends);
    // The answer is only checked when a question was put, since an idle close never asks one.
    const CloseStep step = OnCloseRequest(static_cast<int16_t>(bStop));
    QCOMPARE(step == CloseStep::kAsk, asks);
    if (asks) QCOMPARE(OnCloseAnswer(yes ? quill::Answer::Yes : quill::Answer::No) == CloseAnswer::kEndProgram, ends);
  }

  void pickerTitle() {
    QCOMPARE(PickerTitle(QStringLiteral("选择文件目录")), QStringLiteral("选择文件目录"));
    QCOMPARE(PickerTitle(QString()), QStringLiteral("选择文件夹"));
  }

  // A single existing local folder is accepted with or without a closing slash and comes back
  // without it; a file, two URLs, a non-local URL or a false flag give nothing.
  void droppedFolder() {
    quill::test::TempDir dir;
    dir.Write("note.txt", "x");
    const QString folder = QString::fromStdString(dir.Path().string());
    const QUrl folderUrl = QUrl::fromLocalFile(folder);

    QCOMPARE(DroppedFolder({folderUrl}, true), std::optional<QString>(folder));
    QCOMPARE(DroppedFolder({QUrl::fromLocalFile(folder + QStringLiteral("/"))}, true), std::optional<QString>(folder));
    QCOMPARE(DroppedFolder({folderUrl}, false), std::nullopt);
    QCOMPARE(DroppedFolder({QUrl::fromLocalFile(folder + QStringLiteral("/note.txt"))}, true), std::nullopt);
    QCOMPARE(DroppedFolder({folderUrl, folderUrl}, true), std::nullopt);
    QCOMPARE(DroppedFolder({QUrl(QStringLiteral("http://www.example.com/"))}, true), std::nullopt);
  }

  // Armed, a pump runs the events without looking at the clock; otherwise the
  // clock is read every kStride pumps, and the events run once the interval has
  // passed.
  void pumpGate() {
    using Clock = PumpGate::Clock;
    // The fake clock counts its reads, so the test sees exactly which calls consult it.
    Clock::time_point now{};
    int reads = 0;
    const auto clock = [&] {
      ++reads;
      return now;
    };
    PumpGate gate(2ms);

    // A new gate starts armed, so its first call runs the events without reading the clock.
    QVERIFY(gate.Due(clock));
    QCOMPARE(reads, 0);
    gate.Ran(now);

    now += 1ms;
    // At 1ms after Ran, kStride-1 calls read nothing; the kStride-th reads once and finds 1ms
    // under the 2ms interval.
    for (int i = 1; i < PumpGate::kStride; ++i) QVERIFY(!gate.Due(clock));
    QCOMPARE(reads, 0);
    QVERIFY(!gate.Due(clock));
    QCOMPARE(reads, 1);

    // At 2ms the interval has passed, so the stride's reading call returns true.
    now += 1ms;
    for (int i = 1; i < PumpGate::kStride; ++i) QVERIFY(!gate.Due(clock));
    QVERIFY(gate.Due(clock));
    gate.Ran(now);

    gate.Arm();
    QVERIFY(gate.Due(clock));
  }
};

// Returns non-zero when any case fails.
int RunWindowRulesTest(int argc, char** argv) {
  WindowRulesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_rules_test.moc"
