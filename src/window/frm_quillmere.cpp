#include "window/frm_quillmere.h"

#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/int16.h"
#include "run/messages.h"
#include "run/run.h"
#include "window/window_look.h"

namespace quill::window {

QString ToQString(TextView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// --- ClickLabel ---

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

// --- WrapCheckBox ---

void WrapCheckBox::setCaption(const QString& caption) {
  caption_ = caption;
  Rewrap();
}

void WrapCheckBox::resizeEvent(QResizeEvent* event) {
  QCheckBox::resizeEvent(event);
  Rewrap();
}

void WrapCheckBox::changeEvent(QEvent* event) {
  QCheckBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) Rewrap();
}

// Breaks between any two characters, as Chinese text is broken; the caption
// has no spaces to break at.
void WrapCheckBox::Rewrap() {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  const int room = width() - indicator - 2;
  const QFontMetrics metrics(font());
  QString wrapped;
  QString line;
  for (const QChar c : caption_) {
    if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > room) {
      wrapped += line + u'\n';
      line.clear();
    }
    line += c;
  }
  wrapped += line;
  if (wrapped != text()) setText(wrapped);
}

// --- WindowHost ---

void WindowHost::SetStatus(const Text& text) { window_.SetStatus(ToQString(text)); }

void WindowHost::LockControls() {
  gate_.Arm();
  window_.LockControls();
}

void WindowHost::SetStopEnabled(bool on) { window_.CmdStop->setEnabled(on); }

void WindowHost::ResetControls() { window_.ResetControls(); }

Answer WindowHost::AskYesNo(const Text& prompt, const Text& title) {
  return window_.dialogs_.AskYesNo(&window_, ToQString(prompt), ToQString(title));
}

void WindowHost::ShowMessage(const Text& text, MessageKind kind, const Text& title) {
  window_.dialogs_.ShowMessage(&window_, ToQString(text), kind, ToQString(title));
}

void WindowHost::PumpEvents() {
  if (!gate_.Due([] { return PumpGate::Clock::now(); })) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  gate_.Ran(PumpGate::Clock::now());
}

void WindowHost::Beep() { QApplication::beep(); }

Text WindowHost::FolderText() { return ToText(window_.TxtPath->text()); }

bool WindowHost::IncludeSubfolders() { return window_.Check1->isChecked(); }

bool WindowHost::Gb2312Chosen() { return window_.Option1->isChecked(); }

bool WindowHost::Utf8Chosen() { return window_.Option2->isChecked(); }

// --- FrmQuillmere ---

namespace {

QRect PixelRect(const char* name) {
  const Place& p = PlaceOf(name);
  return QRect(TwipsToPixels(p.left), TwipsToPixels(p.top), TwipsToPixels(p.width), TwipsToPixels(p.height));
}

template <class Control>
Control* Make(QWidget* parent, const char* name) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(PixelRect(name));
  return control;
}

// Labels draw on the window's own background and size themselves to their text.
void MakeTransparent(QLabel* label) {
  label->setAutoFillBackground(false);
}

// Sizes a label to its text. Some Song faces put the underline below their
// descent, so an underlined label is made tall enough to show it.
void FitToText(QLabel* label) {
  label->adjustSize();
  if (!label->font().underline()) return;
  const QFontMetrics metrics(label->font());
  const int bottom = metrics.ascent() + metrics.underlinePos() + 2 * metrics.lineWidth();
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (label->height() < bottom) label->resize(label->width(), bottom);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace

FrmQuillmere::FrmQuillmere(Dialogs& dialogs, const std::optional<QString>& folder, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      host_(*this) {
  setObjectName(QStringLiteral("FrmQuillmere"));
  setWindowTitle(QStringLiteral("Quillmere"));
  setWindowIcon(WindowIcon());
  setFont(SongFont(false));
  setFixedSize(TwipsToPixels(kClientArea.width), TwipsToPixels(kClientArea.height));
  setAcceptDrops(true);
  BuildControls();
  DescribeControls();
  Load(folder);
}

void FrmQuillmere::BuildControls() {
  const QFont bold = SongFont(true);

  TxtPath = Make<QLineEdit>(this, "TxtPath");

  CmdBrowse = Make<QPushButton>(this, "CmdBrowse");
  CmdBrowse->setText(QStringLiteral("打开目录"));
  CmdBrowse->setFont(bold);

  ImgLogo = Make<ClickLabel>(this, "ImgLogo");
  ImgLogo->setFrameShape(QFrame::Box);
  ImgLogo->setLineWidth(1);
  ImgLogo->setPixmap(LogoPixmap());
  ImgLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImgLogo->setToolTip(QStringLiteral("欢迎访问！"));

  CmdRun = Make<QPushButton>(this, "CmdRun");
  CmdRun->setText(QStringLiteral("干  活"));
  CmdRun->setFont(bold);

  CmdStop = Make<QPushButton>(this, "CmdStop");
  CmdStop->setText(QStringLiteral("停下来"));
  CmdStop->setFont(bold);
  CmdStop->setEnabled(false);

  Frame1 = Make<QGroupBox>(this, "Frame1");
  Frame1->setTitle(QStringLiteral("转化成的网页采用的编码形式"));
  Option1 = Make<QRadioButton>(Frame1, "Option1");
  Option1->setText(QStringLiteral("GB2312"));
  Option2 = Make<QRadioButton>(Frame1, "Option2");
  Option2->setText(QStringLiteral("UTF-8"));
  Options = new QButtonGroup(this);
  Options->setExclusive(true);
  Options->addButton(Option1);
  Options->addButton(Option2);

  Check1 = Make<WrapCheckBox>(this, "Check1");
  Check1->setCaption(QStringLiteral("转换包括子文件夹下的文件"));

  lblMsg = Make<QLabel>(this, "lblMsg");
  lblMsg->setFont(bold);
  MakeTransparent(lblMsg);

  LblUrl = Make<ClickLabel>(this, "LblUrl");
  QFont underlined = bold;
  underlined.setUnderline(true);
  LblUrl->setFont(underlined);
  SetTextColour(LblUrl, QColor(0, 0, 128));
  MakeTransparent(LblUrl);
  LblUrl->setText(MakerAddress());
  FitToText(LblUrl);
  LblUrl->setCursor(LinkCursor());
  LblUrl->setToolTip(QStringLiteral("在线帮助！"));

  Label1 = Make<QLabel>(this, "Label1");
  Label1->setText(QStringLiteral("荣誉出品"));
  Label1->setFont(bold);
  SetTextColour(Label1, QColor(0, 0, 0));
  MakeTransparent(Label1);

  // Only the buttons, the folder box, the check box and the options take the
  // focus, in this order.
  for (QWidget* w : {static_cast<QWidget*>(ImgLogo), static_cast<QWidget*>(lblMsg),
                     static_cast<QWidget*>(LblUrl), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Frame1)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(CmdRun, CmdBrowse);
  setTabOrder(CmdBrowse, TxtPath);
  setTabOrder(TxtPath, CmdStop);
  setTabOrder(CmdStop, Check1);
  setTabOrder(Check1, Option2);
  setTabOrder(Option2, Option1);

  connect(CmdRun, &QPushButton::clicked, this, &FrmQuillmere::OnRun);
  connect(CmdStop, &QPushButton::clicked, this, &FrmQuillmere::OnStop);
  connect(CmdBrowse, &QPushButton::clicked, this, &FrmQuillmere::OnBrowse);
  connect(LblUrl, &ClickLabel::clicked, this, [this] { OpenAddress(HelpAddress()); });
  connect(ImgLogo, &ClickLabel::clicked, this, [this] { OpenAddress(LblUrl->text()); });
}

// What a screen reader says of each control. The captions would do for most,
// but the folder box and the logo have none, the Run button's has a gap
// between its characters and the subfolder box's breaks over lines.
void FrmQuillmere::DescribeControls() {
  const auto describe = [](QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
  };
  describe(TxtPath, QStringLiteral("要转换的文件夹"), QStringLiteral("其中的文本文件和图片将转换成网页"));
  describe(CmdBrowse, QStringLiteral("打开目录"), QStringLiteral("选择要转换的文件夹"));
  describe(ImgLogo, QStringLiteral("Quillmere 标志"), QStringLiteral("欢迎访问！点击打开制作者的网站"));
  describe(CmdRun, QStringLiteral("干活"), QStringLiteral("开始转换文件夹中的文本文件和图片"));
  describe(CmdStop, QStringLiteral("停下来"), QStringLiteral("停止正在进行的转换"));
  describe(Frame1, Frame1->title(), QString());
  describe(Option1, QStringLiteral("GB2312"), QStringLiteral("网页采用 GB2312 编码"));
  describe(Option2, QStringLiteral("UTF-8"), QStringLiteral("网页采用 UTF-8 编码"));
  describe(Check1, Check1->caption(), QString());
  // The status line's name is its text, which changes with the run.
  lblMsg->setAccessibleDescription(QStringLiteral("转换状态"));
  describe(LblUrl, LblUrl->text(), QStringLiteral("在线帮助！点击打开帮助网页"));
  describe(Label1, Label1->text(), QString());
}

void FrmQuillmere::Load(const std::optional<QString>& folder) {
  TxtPath->setText(folder ? *folder : FolderBoxText(QCoreApplication::applicationDirPath()));
  ImgLogo->setCursor(LblUrl->cursor());
  state_.bStop = kTrue;
  Option1->setChecked(true);
  Check1->setChecked(true);
}

void FrmQuillmere::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  CmdRun->setFocus(Qt::OtherFocusReason);
}

void FrmQuillmere::SetStatus(const QString& text) {
  lblMsg->setText(text);
  FitToText(lblMsg);
  host_.ArmPump();
  emit statusShown(text);
}

void FrmQuillmere::LockControls() {
  CmdRun->setEnabled(false);
  CmdBrowse->setEnabled(false);
  TxtPath->setEnabled(false);
}

void FrmQuillmere::ResetControls() {
  CmdRun->setEnabled(true);
  CmdBrowse->setEnabled(true);
  CmdStop->setEnabled(false);
  TxtPath->setEnabled(true);
  state_.sText.clear();
  state_.sHtml.clear();
}

QString FrmQuillmere::BrowseForFolder(const QString& title) {
  const QString kept = TxtPath->text();
  QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
  return BrowseResult(dialogs_.PickFolder(this, PickerTitle(title), start), kept);
}

void FrmQuillmere::OpenAddress(const QString& address) { dialogs_.OpenAddress(address); }

void FrmQuillmere::OnRun() {
  running_ = true;
  RunConversion(state_, host_);
  running_ = false;
}

void FrmQuillmere::OnStop() {
  RequestStop(state_, host_);
}

void FrmQuillmere::OnBrowse() { TxtPath->setText(BrowseForFolder(QStringLiteral("选择文件目录"))); }

void FrmQuillmere::closeEvent(QCloseEvent* event) {
  if (OnCloseRequest(state_.bStop) == CloseStep::kClose) {
    event->accept();
    return;
  }
  const Answer answer = host_.AskYesNo(Text(msg::kQuitWhileRunning), Text(msg::kWarningTitle));
  if (OnCloseAnswer(answer) == CloseAnswer::kEndProgram) {
    // The run is nested below this handler: returning would let it go on and
    // write the page it is composing, so the program ends right here.
    std::_Exit(EXIT_SUCCESS);
  }
  event->ignore();
}

void FrmQuillmere::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && DroppedFolder(event->mimeData()->urls(), !running_)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FrmQuillmere::dropEvent(QDropEvent* event) {
  const auto folder = DroppedFolder(event->mimeData()->urls(), !running_);
  if (!folder) {
    event->ignore();
    return;
  }
  TxtPath->setText(*folder);
  event->acceptProposedAction();
}

}  // namespace quill::window
