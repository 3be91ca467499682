// The window against the real run: its start state, runs over real folders,
// and the user acting during a run (Stop, closing, options, link and logo).
// Events the user would cause during a run are queued before the run's next
// pump, so they reach it exactly as a click would.

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include "platform/int16.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"
#include "window/command_line.h"
#include "window/dialogs.h"
#include "window/frm_quillmere.h"
#include "window/qt_chinese.h"
#include "window/qt_text.h"
#include "window_rules/window_rules.h"

using quill::Answer;
using quill::test::ScriptedDialogs;
using quill::test::TempDir;
using quill::window::CommandLine;
using quill::window::FrmQuillmere;

namespace {

constexpr char kCloseYesChild[] = "--close-yes-child";
const QString kDone = QStringLiteral("已经干完！");
const QString kStopped = QStringLiteral("转换过程被终止！");
const QString kWarning = QStringLiteral("警告！");

// A text of `lines` short ASCII lines: long enough that the run pumps many
// times while composing its page.
std::string LongText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "  of a long text\r\n";
  return text;
}

QString Native(const TempDir& dir) { return QString::fromStdString(dir.Path().string()); }

// Calls `act` once, inside the run, when the status line first starts with `prefix`.
void OnStatus(FrmQuillmere& w, const QString& prefix, std::function<void()> act) {
  auto done = std::make_shared<bool>(false);
  QObject::connect(&w, &FrmQuillmere::statusShown, &w, [prefix, act, done](const QString& text) {
    if (!*done && text.startsWith(prefix)) {
      *done = true;
      act();
    }
  });
}

// Queues a click on a button, to be handled at the run's next pump.
void QueueClick(QAbstractButton* button) {
  QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
}

// Queues a press and release of the left mouse button over a label.
void QueueMouseClick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(at);
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

// A shown window whose folder box names a fresh folder holding `files`.
struct RunFixture {
  explicit RunFixture(std::initializer_list<std::pair<const char*, std::string>> files) {
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    w.show();
    w.TxtPath->setText(Native(dir));
  }
  TempDir dir;
  ScriptedDialogs dialogs;
  FrmQuillmere w{dialogs};
};

void ExpectIdle(FrmQuillmere& w) {
  QVERIFY(w.CmdRun->isEnabled());
  QVERIFY(w.CmdBrowse->isEnabled());
  QVERIFY(w.TxtPath->isEnabled());
  QVERIFY(!w.CmdStop->isEnabled());
  QCOMPARE(w.State().bStop, quill::kTrue);
  QVERIFY(w.State().sText.empty());
  QVERIFY(w.State().sHtml.empty());
}

// The child's part of the close test: a run over `folder` whose window is
// asked to close while composing the long text, and the answer Yes. Returns
// only when the program did not end at once.
int CloseYesChild(const QString& folder) {
  ScriptedDialogs dialogs;
  dialogs.AnswerNext(Answer::Yes);
  FrmQuillmere w(dialogs);
  w.show();
  w.TxtPath->setText(folder);
  OnStatus(w, QStringLiteral("总文件数"), [&w] { QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection); });
  w.CmdRun->click();
  return 3;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QCOMPARE(w.TxtPath->text(), QCoreApplication::applicationDirPath());
    QVERIFY(w.Option1->isChecked());
    QVERIFY(!w.Option2->isChecked());
    QVERIFY(w.Check1->isChecked());
    QVERIFY(!w.Check2->isChecked());
    QVERIFY(!w.CmdStop->isEnabled());
    QVERIFY(w.CmdRun->isEnabled() && w.CmdBrowse->isEnabled() && w.TxtPath->isEnabled());
    QVERIFY(w.lblMsg->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.CmdRun);
    QCOMPARE(w.State().bStop, quill::kTrue);

    QCOMPARE(w.windowTitle(), QStringLiteral("Quillmere"));
    QCOMPARE(w.size(), QSize(366, 236));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.Check1->caption(), QStringLiteral("转换包括子文件夹下的文件"));
    QCOMPARE(w.Check2->text(), QStringLiteral("阅读版式"));
    QCOMPARE(w.Check2->toolTip(), QStringLiteral("网页加上目录、上下章链接和适合手机阅读的版式"));
    QCOMPARE(w.LblUrl->text(), quill::window::ToQString(quill::window::MakerAddress()));
    QCOMPARE(w.LblUrl->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QVERIFY(w.LblUrl->font().bold() && w.LblUrl->font().underline());
    QCOMPARE(w.LblUrl->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(w.ImgLogo->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(w.ImgLogo->pixmap().size(), QSize(246, 76));
    QCOMPARE(w.CmdRun->text(), QStringLiteral("干  活"));
    QVERIFY(w.CmdRun->font().bold() && !w.TxtPath->font().bold());
  }

  // Every control where the layout puts it; the labels only start there,
  // since they size themselves to their text.
  void controlsInPlace() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    for (const auto& place : quill::window::kControls) {
      auto* control = w.findChild<QWidget*>(QString::fromLatin1(place.name));
      QVERIFY2(control, place.name);
      const QRect expected(place.left / 15, place.top / 15, place.width / 15, place.height / 15);
      if (qobject_cast<QLabel*>(control) && control != w.ImgLogo) {
        QCOMPARE(control->pos(), expected.topLeft());
        QVERIFY2(control->x() + control->width() <= w.width(), place.name);
      } else {
        QCOMPARE(control->geometry(), expected);
      }
    }
  }

  void focusOrder() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    const QList<QWidget*> expected{w.CmdRun, w.CmdBrowse, w.TxtPath, w.CmdStop,
                                   w.Check1, w.Check2,    w.Option2, w.Option1};
    QList<QWidget*> chain;
    QWidget* next = w.CmdRun;
    do {
      if (expected.contains(next)) chain.push_back(next);
      next = next->nextInFocusChain();
    } while (next != w.CmdRun);
    QCOMPARE(chain, expected);
  }

  void runWritesPagesAndResets() {
    RunFixture f({{"a.txt", "\xC4\xE3\xBA\xC3\r\nsecond line"},
                  {"b.gif", std::string("GIF89a\x02\x00\x03\x00\x80\x00\x00", 13)},
                  {"c.doc", "not converted"}});
    auto& [dir, dialogs, w] = f;
    QSignalSpy statuses(&w, &FrmQuillmere::statusShown);

    w.CmdRun->click();

    QVERIFY(dir.Exists("a.html"));
    QVERIFY(dir.Exists("b.html"));
    QVERIFY(!dir.Exists("c.html"));
    QCOMPARE(w.lblMsg->text(), kDone);
    QCOMPARE(statuses.first().first().toString(), QStringLiteral("请等待……"));
    QVERIFY(dialogs.asked.empty());
    ExpectIdle(w);
  }

  void stopDuringLongText() {
    RunFixture f({{"long.txt", LongText(200000)}});
    auto& [dir, dialogs, w] = f;
    QString statusWhileAsked;
    dialogs.onAsk = [&](const quill::test::Asked&) { statusWhileAsked = w.lblMsg->text(); };
    OnStatus(w, QStringLiteral("总文件数"), [&w] { QueueClick(w.CmdStop); });

    w.CmdRun->click();

    QVERIFY(!dir.Exists("long.html"));
    QCOMPARE(dialogs.asked.size(), size_t{1});
    QCOMPARE(dialogs.asked[0].what, QStringLiteral("ShowMessage"));
    QCOMPARE(dialogs.asked[0].text, kStopped);
    QCOMPARE(dialogs.asked[0].title, kWarning);
    QVERIFY(dialogs.asked[0].kind == quill::MessageKind::Warning);
    QCOMPARE(statusWhileAsked, QStringLiteral("总文件数 1 正在转换第 1 文件"));
    QCOMPARE(w.lblMsg->text(), kStopped);
    ExpectIdle(w);
  }

  // "全部是" on the first question: no other question in that run, and every
  // page replaced; the next run asks again, and No still ends it.
  void overwriteQuestionYesToAll() {
    RunFixture f({{"a.txt", "first"}, {"a.html", "old"}, {"b.txt", "second"}, {"b.html", "old"},
                  {"c.txt", "third"}, {"c.html", "old"}});
    auto& [dir, dialogs, w] = f;
    dialogs.AnswerNext(Answer::YesToAll);
    w.CmdRun->click();
    QCOMPARE(dialogs.asked.size(), size_t{1});
    QCOMPARE(dialogs.asked[0].what, QStringLiteral("AskYesNoAll"));
    QCOMPARE(dialogs.asked[0].text,
             QStringLiteral("文件 ") + Native(dir) + QStringLiteral("/a.html 已经存在！是否覆盖？\r\n"));
    QCOMPARE(dialogs.asked[0].title, kWarning);
    for (const char* page : {"a.html", "b.html", "c.html"}) QVERIFY(dir.Read(page) != "old");
    QCOMPARE(w.lblMsg->text(), kDone);

    dir.Write("b.html", "old");
    dialogs.asked.clear();
    dialogs.AnswerNext(Answer::No);
    w.CmdRun->click();
    QCOMPARE(dialogs.asked.size(), size_t{1});
    QCOMPARE(dialogs.asked[0].what, QStringLiteral("AskYesNoAll"));
    QCOMPARE(dir.Read("b.html"), std::string("old"));
    QCOMPARE(w.lblMsg->text(), QStringLiteral("停下来研究一下！"));
    ExpectIdle(w);
  }

  void closeDuringRunAnsweredNo() {
    RunFixture f({{"long.txt", LongText(20000)}});
    auto& [dir, dialogs, w] = f;
    dialogs.AnswerNext(Answer::No);
    OnStatus(w, QStringLiteral("总文件数"), [&w] { QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection); });

    w.CmdRun->click();

    QCOMPARE(dialogs.asked.size(), size_t{1});
    QCOMPARE(dialogs.asked[0].what, QStringLiteral("AskYesNo"));
    QCOMPARE(dialogs.asked[0].text, QStringLiteral("转换没有完成！\r\n停止转换并退出程序吗？"));
    QCOMPARE(dialogs.asked[0].title, kWarning);
    QVERIFY(w.isVisible());
    QVERIFY(dir.Exists("long.html"));
    QCOMPARE(w.lblMsg->text(), kDone);
  }

  // Yes ends the process where it stands, so it is watched from outside: this
  // program runs itself as the child that answers.
  void closeDuringRunAnsweredYes() {
    TempDir dir;
    dir.Write("long.txt", LongText(20000));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCloseYesChild), Native(dir)});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!dir.Exists("long.html"));
  }

  void closeWhenIdleAsksNothing() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    w.show();
    QVERIFY(w.close());
    QVERIFY(dialogs.asked.empty());
  }

  // The charset is chosen once per run, the encoding at each write: pages
  // written after the switch are UTF-8 and still declare gb2312.
  void optionSwitchedDuringRun() {
    const std::string chinese = "\xD6\xD0\xCE\xC4";  // 中文 in GB2312
    RunFixture f({{"one.txt", chinese}, {"two.txt", chinese}});
    auto& [dir, dialogs, w] = f;
    OnStatus(w, QStringLiteral("总文件数 2 正在转换第 2 文件"), [&w] { QueueClick(w.Option2); });

    w.CmdRun->click();

    QCOMPARE(w.lblMsg->text(), kDone);
    QVERIFY(w.Option2->isChecked() && !w.Option1->isChecked());
    const auto& files = w.State().sFiles;
    QCOMPARE(files.size(), size_t{2});
    const bool oneFirst = files[0].ends_with(u"one.txt");
    const std::string first = dir.Read(oneFirst ? "one.html" : "two.html");
    const std::string second = dir.Read(oneFirst ? "two.html" : "one.html");
    QVERIFY(first.find("charset=gb2312") != std::string::npos);
    QVERIFY(first.find("\xD6\xD0\xCE\xC4") != std::string::npos);
    QVERIFY(second.starts_with("\xEF\xBB\xBF"));
    QVERIFY(second.find("charset=gb2312") != std::string::npos);
    QVERIFY(second.find("\xE4\xB8\xAD\xE6\x96\x87") != std::string::npos);  // 中文 in UTF-8
  }

  // The reading layout box is read as the run starts: unticked during the
  // run, the rest of it is still written in the reading layout, and the next
  // run in the usual one.
  void readerBoxReadAtRunStart() {
    RunFixture f({{"1.txt", "first"}, {"2.txt", "second"}});
    auto& [dir, dialogs, w] = f;
    const auto reader = [&dir](const char* page) {
      return dir.Read(page).find("name=\"viewport\"") != std::string::npos;
    };
    w.Check2->setChecked(true);
    OnStatus(w, QStringLiteral("总文件数 2 正在转换第 2 文件"), [&w] { QueueClick(w.Check2); });

    w.CmdRun->click();

    QCOMPARE(w.lblMsg->text(), kDone);
    QVERIFY(!w.Check2->isChecked());
    QVERIFY(reader("1.html") && reader("2.html") && reader("index.html"));
    QVERIFY(dir.Read("1.html").find("href=\"2.html\"") != std::string::npos);

    w.CmdRun->click();

    QCOMPARE(w.lblMsg->text(), kDone);
    QVERIFY(!reader("1.html") && !reader("2.html"));
  }

  void folderPicker() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    w.TxtPath->setText(QStringLiteral("typed by hand"));

    dialogs.PickNext(std::nullopt);
    w.CmdBrowse->click();
    QCOMPARE(w.TxtPath->text(), QStringLiteral("typed by hand"));

    dialogs.PickNext(QStringLiteral("/chosen/folder"));
    w.CmdBrowse->click();
    QCOMPARE(w.TxtPath->text(), QStringLiteral("/chosen/folder"));

    QCOMPARE(dialogs.asked.size(), size_t{2});
    for (const auto& asked : dialogs.asked) {
      QCOMPARE(asked.what, QStringLiteral("PickFolder"));
      QCOMPARE(asked.title, QStringLiteral("选择文件目录"));
      QVERIFY(QDir(asked.text).exists());
    }
  }

  void linkAndLogoDuringRun() {
    RunFixture f({{"long.txt", LongText(20000)}});
    auto& [dir, dialogs, w] = f;
    OnStatus(w, QStringLiteral("总文件数"), [&w] {
      QueueMouseClick(w.LblUrl);
      QueueMouseClick(w.ImgLogo);
    });

    w.CmdRun->click();

    QCOMPARE(dialogs.opened, QStringList({QStringLiteral("http://www.example.com/thread-8103-1-1.html"),
                                          QStringLiteral("http://www.example.com")}));
    QVERIFY(dir.Exists("long.html"));
    QCOMPARE(w.lblMsg->text(), kDone);
  }

  void dropFolder() {
    RunFixture f({{"long.txt", LongText(20000)}});
    auto& [dir, dialogs, w] = f;
    const auto dropUrl = [&w](const QUrl& url) {
      QMimeData data;
      data.setUrls({url});
      // A drop reaches only a window that accepted the drag entering it.
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &enter);
      QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &dropped);
      return enter.isAccepted() && dropped.isAccepted();
    };
    const auto drop = [&dropUrl](const QString& path) { return dropUrl(QUrl::fromLocalFile(path)); };

    QVERIFY(drop(Native(dir)));
    QCOMPARE(w.TxtPath->text(), Native(dir));

    w.TxtPath->setText(QStringLiteral("unchanged"));
    QVERIFY(!drop(Native(dir) + QStringLiteral("/long.txt")));
    QVERIFY(!dropUrl(QUrl(QStringLiteral("http://www.example.com/"))));
    QCOMPARE(w.TxtPath->text(), QStringLiteral("unchanged"));

    w.TxtPath->setText(Native(dir));
    bool acceptedDuringRun = true;
    OnStatus(w, QStringLiteral("总文件数"), [&] { acceptedDuringRun = drop(QDir::tempPath()); });
    w.CmdRun->click();
    QVERIFY(!acceptedDuringRun);
    QCOMPARE(w.TxtPath->text(), Native(dir));
  }

  // Qt's own texts are Chinese: the buttons of the overwrite question and of
  // a message, and Qt's own folder picker (the one desktops without a picker
  // of their own get).
  void qtTextsInChinese() {
    const auto texts = [](const QMessageBox& box) {
      QStringList shown;
      for (const QAbstractButton* button : box.buttons()) shown.push_back(button->text());
      shown.sort();
      return shown;
    };
    const auto question =
        quill::window::MakeQuestionBox(nullptr, QStringLiteral("文件 a.html 已经存在！是否覆盖？"), kWarning);
    QCOMPARE(texts(*question), QStringList({QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
    QCOMPARE(question->icon(), QMessageBox::Warning);

    // The question before a page is replaced: a third button, its shortcut
    // Alt+A; Yes is the default button and Escape answers No, as with two.
    const auto answered = [](const std::function<void(QMessageBox&)>& press) {
      const auto box = quill::window::MakeQuestionBox(nullptr, QStringLiteral("文件 a.html 已经存在！是否覆盖？"),
                                                      kWarning, true);
      box->setWindowModality(Qt::NonModal);
      box->show();
      // A shortcut reaches only the active window.
      box->activateWindow();
      (void)QTest::qWaitForWindowActive(box.get());
      press(*box);
      // A shortcut clicks its button the way a mouse would, a moment later.
      (void)QTest::qWaitFor([&box] { return box->clickedButton() != nullptr; }, 2000);
      return box->standardButton(box->clickedButton());
    };
    const auto all =
        quill::window::MakeQuestionBox(nullptr, QStringLiteral("文件 a.html 已经存在！是否覆盖？"), kWarning, true);
    QCOMPARE(texts(*all),
             QStringList({QStringLiteral("全部是(&A)"), QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
    QCOMPARE(all->icon(), QMessageBox::Warning);
    QCOMPARE(answered([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }), QMessageBox::No);
    QCOMPARE(answered([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }), QMessageBox::Yes);
    QCOMPARE(answered([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_A, Qt::AltModifier); }),
             QMessageBox::YesToAll);
    for (const quill::MessageKind kind : {quill::MessageKind::Warning, quill::MessageKind::Plain}) {
      const auto message = quill::window::MakeMessageBox(nullptr, kStopped, kind, kWarning);
      QCOMPARE(texts(*message), QStringList({QStringLiteral("确定")}));
    }

    const auto picker =
        quill::window::MakeFolderPicker(nullptr, QStringLiteral("选择文件目录"), QDir::tempPath());
    picker->setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
    QStringList buttons;
    for (const QAbstractButton* button : picker->findChild<QDialogButtonBox*>()->buttons()) {
      buttons.push_back(button->text());
    }
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("取消"), QStringLiteral("选择(&C)")}));
  }

  // Without the translation file the window still starts, in Qt's English.
  void missingTranslation() {
    TempDir empty;
    QTranslator translator;
    QVERIFY(!quill::window::InstallQtChinese(translator, Native(empty)));
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");  // "-" for none
    QTest::addColumn<QString>("text");    // a part of what is printed
    const QString here = QDir::currentPath();
    const auto open = static_cast<int>(CommandLine::Action::kOpen);
    const auto help = static_cast<int>(CommandLine::Action::kHelp);
    const auto version = static_cast<int>(CommandLine::Action::kVersion);
    const auto error = static_cast<int>(CommandLine::Action::kError);
    QTest::newRow("no folder") << QStringList() << open << "-" << "";
    QTest::newRow("an existing folder, in full") << QStringList{here + "/"} << open << here << "";
    QTest::newRow("a relative folder, made full") << QStringList{"."} << open << here << "";
    QTest::newRow("a missing folder, as given") << QStringList{"no/such"} << open << "no/such" << "";
    QTest::newRow("a folder after --") << QStringList{"--", "-x"} << open << "-x" << "";
    QTest::newRow("help") << QStringList{"--help"} << help << "-" << "主页：http://www.example.com\n";
    QTest::newRow("version") << QStringList{"--version"} << version << "-" << "quillmere " QUILL_VERSION "\n";
    QTest::newRow("two folders") << QStringList{"a", "b"} << error << "-" << "多余的参数：b";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << error << "-" << "--help";
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(QString, text);
    const CommandLine line =
        quill::window::ParseCommandLine(QStringList{QStringLiteral("quillmere")} + arguments);
    QCOMPARE(static_cast<int>(line.action), action);
    QCOMPARE(line.folder.value_or(QStringLiteral("-")), folder);
    QVERIFY2(line.text.contains(text), qPrintable(line.text));
  }

  // The help is Qt's, in Chinese, with the folder argument and the options.
  void commandLineHelp() {
    const CommandLine line =
        quill::window::ParseCommandLine({QStringLiteral("quillmere"), QStringLiteral("-h")});
    for (const char* part : {"用法：", "[文件夹]", "--help", "--version", "选项："}) {
      QVERIFY2(line.text.contains(QString::fromUtf8(part)), qPrintable(line.text));
    }
  }

  // A folder from the command line is in the folder box when the window opens.
  void folderFromCommandLine() {
    TempDir dir;
    ScriptedDialogs dialogs;
    const CommandLine line = quill::window::ParseCommandLine({QStringLiteral("quillmere"), Native(dir)});
    FrmQuillmere w(dialogs, line.folder);
    QCOMPARE(w.TxtPath->text(), Native(dir));
  }

  // A screen reader finds a name for every control, and a description for
  // those whose purpose the name does not tell.
  void accessibleNames() {
    ScriptedDialogs dialogs;
    FrmQuillmere w(dialogs);
    w.show();
    const auto name = [](QWidget* control) {
      return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    const auto description = [](QWidget* control) {
      return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
    };
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.TxtPath, w.CmdBrowse, w.ImgLogo, w.CmdRun, w.CmdStop, w.Frame1,
                                         w.Option1, w.Option2, w.Check1, w.Check2, w.LblUrl, w.Label1}) {
      QVERIFY2(!name(control).trimmed().isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(name(w.TxtPath), QStringLiteral("要转换的文件夹"));
    QCOMPARE(name(w.CmdRun), QStringLiteral("干活"));
    QCOMPARE(name(w.LblUrl), quill::window::ToQString(quill::window::MakerAddress()));
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.TxtPath, w.CmdBrowse, w.ImgLogo, w.CmdRun, w.CmdStop, w.Option1,
                                         w.Option2, w.Check2, w.LblUrl, w.lblMsg}) {
      QVERIFY2(!description(control).isEmpty(), qPrintable(control->objectName()));
    }
    // The caption breaks over lines on screen, but is read as one.
    QVERIFY(w.Check1->text().contains(u'\n'));
    QCOMPARE(name(w.Check1), QStringLiteral("转换包括子文件夹下的文件"));
    QCOMPARE(name(w.Check2), QStringLiteral("阅读版式"));
    // The status line is read as what it shows.
    w.SetStatus(kDone);
    QCOMPARE(name(w.lblMsg), kDone);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTranslator chinese;
  if (!quill::window::InstallQtChinese(chinese)) {
    std::fprintf(stderr, "window_tests: Qt's zh_CN translation is missing (package qt6-translations-l10n)\n");
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], kCloseYesChild) == 0) return CloseYesChild(QString::fromLocal8Bit(argv[2]));
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
