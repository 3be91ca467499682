/*
 * Builds the Qt window and ties it to the run. FrmQuillmere places each control where the shared
 * layout puts it, converted from twips to pixels, wires up the buttons and clickable labels, and
 * fills in the starting state. WindowHost is the run's view of the window: it turns each request
 * into a widget call, or a Dialogs call with the window as owner. A run is RunConversion called
 * directly inside the Run button's handler, so during it the window handles events only when the
 * run pumps them or when a dialog runs its own loop. SetStatus and LockControls arm the pump gate
 * so that changes show at once. running_ marks the nested run so drops are refused, and closeEvent
 * asks before ending a live run.
 */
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

// --- ClickLabel ---

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  // Records whether the press came from the left button, so a release counts only after a left
  // press.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press and a left release, with the release inside the label; dragging off
  // the label before releasing cancels it.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // The signal is emitted last, after the press state is cleared, so a slot that opens a modal
  // dialog sees a finished click.
  if (click) emit clicked();
}

// --- WrapCheckBox ---

void WrapCheckBox::setCaption(const QString& caption) {
  // The unbroken caption is kept apart from text(), which holds the broken form and could not be
  // rewrapped from it.
  caption_ = caption;
  Rewrap();
}

void WrapCheckBox::resizeEvent(QResizeEvent* event) {
  QCheckBox::resizeEvent(event);
  // A new width or a new font changes where the lines break, so either one triggers a rewrap.
  Rewrap();
}

void WrapCheckBox::changeEvent(QEvent* event) {
  QCheckBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) Rewrap();
}

void WrapCheckBox::Rewrap() {
  QStyleOptionButton option;
  initStyleOption(&option);
  // The text's room is the width less the indicator box, its gap and 2 more pixels. For example,
  // 200 pixels wide with a 13-pixel box and a 4-pixel gap wraps lines at 181.
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  const QFontMetrics metrics(font());
  const auto width = [&metrics](TextView line) { return metrics.horizontalAdvance(ToQString(line)); };
  const QString wrapped = ToQString(WrapCaption(ToText(caption_), this->width() - indicator - 2, width, u"\n"));
  if (wrapped != text()) setText(wrapped);
}

// --- WindowHost ---

void WindowHost::SetStatus(const Text& text) { window_.SetStatus(ToQString(text)); }

void WindowHost::LockControls() {
  // Arming first makes the next pump run at once, so the disabled controls are repainted before
  // the run settles into its work.
  gate_.Arm();
  window_.LockControls();
}

void WindowHost::SetStopEnabled(bool on) { window_.CmdStop->setEnabled(on); }

void WindowHost::ResetControls() { window_.ResetControls(); }

Answer WindowHost::AskYesNo(const Text& prompt, const Text& title) {
  return window_.dialogs_.AskYesNo(&window_, ToQString(prompt), ToQString(title));
}

Answer WindowHost::AskYesNoAll(const Text& prompt, const Text& title) {
  return window_.dialogs_.AskYesNoAll(&window_, ToQString(prompt), ToQString(title));
}

void WindowHost::ShowMessage(const Text& text, MessageKind kind, const Text& title) {
  window_.dialogs_.ShowMessage(&window_, ToQString(text), kind, ToQString(title));
}

void WindowHost::PumpEvents() {
  // When the gate is not due the call returns at once, so the run can call it often at little
  // cost; an armed gate is due whatever the time.
  if (!gate_.Due([] { return PumpGate::Clock::now(); })) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // The gate is given the time after the events ran, so the next wait is measured from then.
  gate_.Ran(PumpGate::Clock::now());
}

void WindowHost::Beep() { QApplication::beep(); }

// The folder box's text goes through RunFolder before the run gets it.
Text WindowHost::FolderText() { return RunFolder(ToText(window_.TxtPath->text())); }

bool WindowHost::IncludeSubfolders() { return window_.Check1->isChecked(); }

// Option1 is the GB2312 choice and Option2 the UTF-8 one; the exclusive group and Load's initial
// check keep exactly one of them on.
bool WindowHost::Gb2312Chosen() { return window_.Option1->isChecked(); }

bool WindowHost::Utf8Chosen() { return window_.Option2->isChecked(); }

// --- FrmQuillmere ---

namespace {

// The layout is in twips, and each edge and size is converted to pixels on its own.
QRect PixelRect(const char* name) {
  const Control& p = ControlNamed(name);
  return QRect(TwipsToPixels(p.left), TwipsToPixels(p.top), TwipsToPixels(p.width), TwipsToPixels(p.height));
}

template <class Widget>
Widget* Make(QWidget* parent, const char* name) {
  // Name, parent and place all come from the layout entry of that name; the parent owns the new
  // widget.
  auto* control = new Widget(parent);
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
  // The height needed is the ascent, plus the underline's offset below the baseline, plus twice
  // the line width. Top alignment keeps the text where this sum assumes it to be.
  const int bottom = metrics.ascent() + metrics.underlinePos() + 2 * metrics.lineWidth();
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // This only grows the label: one that is already tall enough keeps its height.
  if (label->height() < bottom) label->resize(label->width(), bottom);
}

// What the control shows from the start, as the layout has it.
QString CaptionOf(const char* name) { return ToQString(ControlNamed(name).caption); }

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace

// The hints leave a title bar with the system menu, minimize and close but no maximize button. The
// fixed size set below stops resizing.
FrmQuillmere::FrmQuillmere(Dialogs& dialogs, const std::optional<QString>& folder, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      host_(*this) {
  setObjectName(QStringLiteral("FrmQuillmere"));
  setWindowTitle(ToQString(kCaption));
  setWindowIcon(WindowIcon());
  setFont(SongFont(false));
  setFixedSize(TwipsToPixels(kClientArea.width), TwipsToPixels(kClientArea.height));
  setAcceptDrops(true);
  // The order matters: DescribeControls finds controls by the object names BuildControls gives
  // them, and Load copies LblUrl's cursor, which BuildControls sets.
  BuildControls();
  DescribeControls();
  Load(folder);
}

void FrmQuillmere::BuildControls() {
  const QFont bold = SongFont(true);

  TxtPath = Make<QLineEdit>(this, "TxtPath");

  CmdBrowse = Make<QPushButton>(this, "CmdBrowse");
  CmdBrowse->setText(CaptionOf("CmdBrowse"));
  CmdBrowse->setFont(bold);

  ImgLogo = Make<ClickLabel>(this, "ImgLogo");
  ImgLogo->setFrameShape(QFrame::Box);
  ImgLogo->setLineWidth(1);
  ImgLogo->setPixmap(LogoPixmap());
  ImgLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImgLogo->setToolTip(ToQString(ControlNamed("ImgLogo").tooltip));

  CmdRun = Make<QPushButton>(this, "CmdRun");
  CmdRun->setText(CaptionOf("CmdRun"));
  CmdRun->setFont(bold);

  CmdStop = Make<QPushButton>(this, "CmdStop");
  CmdStop->setText(CaptionOf("CmdStop"));
  CmdStop->setFont(bold);
  CmdStop->setEnabled(false);

  Frame1 = Make<QGroupBox>(this, "Frame1");
  Frame1->setTitle(CaptionOf("Frame1"));
  Option1 = Make<QRadioButton>(Frame1, "Option1");
  Option1->setText(CaptionOf("Option1"));
  Option2 = Make<QRadioButton>(Frame1, "Option2");
  Option2->setText(CaptionOf("Option2"));
  // The radio buttons share the frame as parent, but the group is what makes them exclusive.
  Options = new QButtonGroup(this);
  Options->setExclusive(true);
  Options->addButton(Option1);
  Options->addButton(Option2);

  Check1 = Make<WrapCheckBox>(this, "Check1");
  Check1->setCaption(CaptionOf("Check1"));

  Check2 = Make<QCheckBox>(this, "Check2");
  Check2->setText(CaptionOf("Check2"));
  Check2->setToolTip(ToQString(ControlNamed("Check2").tooltip));

  lblMsg = Make<QLabel>(this, "lblMsg");
  lblMsg->setFont(bold);
  MakeTransparent(lblMsg);

  LblUrl = Make<ClickLabel>(this, "LblUrl");
  QFont underlined = bold;
  underlined.setUnderline(true);
  LblUrl->setFont(underlined);
  SetTextColour(LblUrl, QColor(0, 0, 128));
  MakeTransparent(LblUrl);
  LblUrl->setText(ToQString(MakerAddress()));
  // The address is set before FitToText, so the label's size comes from the address rather than
  // from the layout.
  FitToText(LblUrl);
  LblUrl->setCursor(LinkCursor());
  LblUrl->setToolTip(ToQString(ControlNamed("LblUrl").tooltip));

  Label1 = Make<QLabel>(this, "Label1");
  Label1->setText(CaptionOf("Label1"));
  Label1->setFont(bold);
  SetTextColour(Label1, QColor(0, 0, 0));
  MakeTransparent(Label1);

  // Only the buttons, the folder box, the check boxes and the options take
  // the focus, in this order.
  for (QWidget* w : {static_cast<QWidget*>(ImgLogo), static_cast<QWidget*>(lblMsg),
                     static_cast<QWidget*>(LblUrl), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Frame1)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(CmdRun, CmdBrowse);
  setTabOrder(CmdBrowse, TxtPath);
  setTabOrder(TxtPath, CmdStop);
  setTabOrder(CmdStop, Check1);
  setTabOrder(Check1, Check2);
  setTabOrder(Check2, Option2);
  setTabOrder(Option2, Option1);

  connect(CmdRun, &QPushButton::clicked, this, &FrmQuillmere::OnRun);
  connect(CmdStop, &QPushButton::clicked, this, &FrmQuillmere::OnStop);
  connect(CmdBrowse, &QPushButton::clicked, this, &FrmQuillmere::OnBrowse);
  // The link opens HelpAddress, while the logo opens whatever address the link shows.
  connect(LblUrl, &ClickLabel::clicked, this, [this] { OpenAddress(ToQString(HelpAddress())); });
  connect(ImgLogo, &ClickLabel::clicked, this, [this] { OpenAddress(LblUrl->text()); });
}

// What a screen reader says of each control. The captions would do for most,
// but the folder box and the logo have none, the Run button's has a gap
// between its characters and the subfolder box's breaks over lines. The
// status line's name is its text, which changes with the run.
void FrmQuillmere::DescribeControls() {
  for (const Control& c : kControls) {
    // Every name in kControls must match an object name set by Make, because the control found
    // here is used without a check.
    auto* control = findChild<QWidget*>(QString::fromLatin1(c.name));
    // An empty accessible name in the layout falls back to the caption; when both are empty, the
    // widget keeps Qt's own name.
    const TextView name = !c.accessibleName.empty() ? c.accessibleName : c.caption;
    if (!name.empty()) control->setAccessibleName(ToQString(name));
    control->setAccessibleDescription(ToQString(c.description));
  }
  // The link's accessible name is its visible address, set after the loop so it replaces any name
  // from the layout.
  LblUrl->setAccessibleName(LblUrl->text());
}

void FrmQuillmere::Load(const std::optional<QString>& folder) {
  // A folder from the command line is shown as given; otherwise the program's own folder is shown,
  // through FolderBoxText.
  TxtPath->setText(folder ? *folder : ToQString(FolderBoxText(ToText(QCoreApplication::applicationDirPath()))));
  // The logo takes the link's cursor, so the two clickable controls look alike.
  ImgLogo->setCursor(LblUrl->cursor());
  // The stop flag starts set, and this is the value closeEvent hands to OnCloseRequest before any
  // run has begun.
  state_.bStop = kTrue;
  Option1->setChecked(true);
  Check1->setChecked(true);
  // The window keeps no settings: every start is in the usual layout.
  Check2->setChecked(false);
}

void FrmQuillmere::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centring and the first focus happen only on the first show, so showing the window again keeps
  // it where it was moved.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    // The frame, title bar included, is centred in the screen's available area.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  CmdRun->setFocus(Qt::OtherFocusReason);
}

void FrmQuillmere::SetStatus(const QString& text) {
  lblMsg->setText(text);
  // The label is resized to each new text, so a longer status is not cut off.
  FitToText(lblMsg);
  // Arming the pump makes the run's next PumpEvents draw the new text at once instead of after the
  // gate's wait.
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
  // Reset also disables Stop, whereas LockControls leaves Stop to SetStopEnabled.
  CmdStop->setEnabled(false);
  TxtPath->setEnabled(true);
  // The run state's text and HTML buffers are emptied, so the next run starts from nothing.
  state_.sText.clear();
  state_.sHtml.clear();
}

QString FrmQuillmere::BrowseForFolder(const QString& title) {
  const QString kept = TxtPath->text();
  // The picker opens on the desktop, or on the home folder when no desktop path is reported or
  // that path does not exist.
  QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
  const QString chosen = dialogs_.PickFolder(this, ToQString(PickerTitle(ToText(title))), start);
  // BrowseResult chooses between the picker's answer and the folder box's former text, which was
  // saved before the picker opened; a cancel comes back as empty text.
  return ToQString(BrowseResult(ToText(chosen), ToText(kept)));
}

void FrmQuillmere::OpenAddress(const QString& address) { dialogs_.OpenAddress(address); }

void FrmQuillmere::OnRun() {
  // running_ stays true for the whole nested run, and DroppedFolder passes its negation on, so
  // drops can be refused during a run.
  running_ = true;
  // Check2 is read once, when the run starts.
  RunConversion(state_, host_, WindowRunOptions(Check2->isChecked()));
  running_ = false;
}

void FrmQuillmere::OnStop() {
  // Stop hands the same state and host that the nested run is using to RequestStop.
  RequestStop(state_, host_);
}

void FrmQuillmere::OnBrowse() { TxtPath->setText(BrowseForFolder(ToQString(kPickerTitle))); }

void FrmQuillmere::closeEvent(QCloseEvent* event) {
  // When the stop flag says no run is active, the close is accepted at once.
  if (OnCloseRequest(state_.bStop) == CloseStep::kClose) {
    event->accept();
    return;
  }
  // Otherwise the question is asked while the run is still nested below this handler.
  const Answer answer = host_.AskYesNo(Text(msg::kQuitWhileRunning), Text(msg::kWarningTitle));
  if (OnCloseAnswer(answer) == CloseAnswer::kEndProgram) {
    // The run is nested below this handler: returning would let it go on and
    // write the page it is composing, so the program ends right here.
    std::_Exit(EXIT_SUCCESS);
  }
  // Any other answer keeps both the window and the run going.
  event->ignore();
}

std::optional<QString> FrmQuillmere::DroppedFolder(const QList<QUrl>& urls) const {
  std::vector<Text> paths;
  for (const QUrl& url : urls) {
    // A single non-local URL refuses the whole drop.
    if (!url.isLocalFile()) return std::nullopt;
    paths.push_back(ToText(url.toLocalFile()));
  }
  // The paths are judged together, and !running_ says whether a drop is allowed right now.
  const std::optional<Text> folder = window::DroppedFolder(paths, !running_);
  if (!folder) return std::nullopt;
  return ToQString(*folder);
}

void FrmQuillmere::dragEnterEvent(QDragEnterEvent* event) {
  // The same check runs on enter and on drop, so the cursor offers a drop only where dropEvent
  // would accept it.
  if (event->mimeData()->hasUrls() && DroppedFolder(event->mimeData()->urls())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FrmQuillmere::dropEvent(QDropEvent* event) {
  const auto folder = DroppedFolder(event->mimeData()->urls());
  if (!folder) {
    event->ignore();
    return;
  }
  TxtPath->setText(*folder);
  event->acceptProposedAction();
}

}  // namespace quill::window
