#pragma once
// The tool's one window. It owns the run state, starts a run from its Run
// button and carries out the window operations the run asks for.

#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "run/run_host.h"
#include "run/run_state.h"
#include "window/dialogs.h"
#include "window/qt_text.h"
#include "window_rules/window_rules.h"

namespace quill::window {

// A label that reports a click (button pressed and released over it).
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// A check box whose caption wraps onto further lines when it is wider than the
// box, as the subfolder box's caption is.
class WrapCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;
  void setCaption(const QString& caption);
  QString caption() const { return caption_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Rewrap();
  QString caption_;
};

class FrmQuillmere;

// The run's view of the window: every operation goes to the window's controls.
class WindowHost : public RunHost {
 public:
  explicit WindowHost(FrmQuillmere& window) : window_(window) {}

  void SetStatus(const Text& text) override;
  void LockControls() override;
  void SetStopEnabled(bool on) override;
  void ResetControls() override;
  Answer AskYesNo(const Text& prompt, const Text& title) override;
  Answer AskYesNoAll(const Text& prompt, const Text& title) override;
  void ShowMessage(const Text& text, MessageKind kind, const Text& title) override;
  void PumpEvents() override;
  void Beep() override;
  Text FolderText() override;
  bool IncludeSubfolders() override;
  bool Gb2312Chosen() override;
  bool Utf8Chosen() override;

  // Makes the next pump run the queued events whatever the time.
  void ArmPump() { gate_.Arm(); }

 private:
  FrmQuillmere& window_;
  PumpGate gate_;
};

class FrmQuillmere : public QWidget {
  Q_OBJECT
 public:
  // `dialogs` answers for the user and must outlive the window. `folder`, the
  // one named on the command line, takes the place of the program's own
  // folder in the folder box.
  explicit FrmQuillmere(Dialogs& dialogs, const std::optional<QString>& folder = std::nullopt,
                        QWidget* parent = nullptr);

  RunState& State() { return state_; }
  RunHost& Host() { return host_; }

  // The window's procedures.
  void SetStatus(const QString& text);
  void LockControls();
  void ResetControls();
  QString BrowseForFolder(const QString& title);
  void OpenAddress(const QString& address);

  // The controls, named as in the layout.
  QLineEdit* TxtPath;
  QPushButton* CmdBrowse;
  ClickLabel* ImgLogo;
  QPushButton* CmdRun;
  QPushButton* CmdStop;
  QGroupBox* Frame1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QButtonGroup* Options;
  WrapCheckBox* Check1;
  QCheckBox* Check2;
  QLabel* lblMsg;
  ClickLabel* LblUrl;
  QLabel* Label1;

 signals:
  // The status line has just changed to `text`.
  void statusShown(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class WindowHost;

  void BuildControls();
  void DescribeControls();
  void Load(const std::optional<QString>& folder);
  void OnRun();
  void OnStop();
  void OnBrowse();
  // A drop of `urls`: the folder the folder box takes, or none when the drop
  // is refused.
  std::optional<QString> DroppedFolder(const QList<QUrl>& urls) const;

  Dialogs& dialogs_;
  RunState state_;
  WindowHost host_;
  bool shownOnce_ = false;
  bool running_ = false;  // inside the Run button's handler
};

}  // namespace quill::window
