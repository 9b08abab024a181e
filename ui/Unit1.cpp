#include "ui/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "common/Version.h"
#include "download/ProgramMessages.h"
#include "images/LoadDiagnostics.h"
#include "images/LoadMessages.h"
#include "ports/PortInfo.h"
#include "run/FailureDetail.h"
#include "ui/QtDialogs.h"
#include "ui/WindowMessages.h"

namespace qvr {

namespace {

constexpr char HelpText[] = "No help text available yet";

// The window was laid out for this font; where it is missing, the desktop's
// own sans-serif at the same size keeps the captions inside their controls.
QFont WindowFont() {
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  if (QFontDatabase::hasFamily(font.family())) return font;
  font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(8);
  return font;
}

void Place(QWidget* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
}

// The window tells a missing kernel itself, with the folder it looked in.
class Unheard : public MessageSink {
 public:
  void ShowMessage(const Message&) override {}
};

std::string CurrentFolder() { return QDir::toNativeSeparators(QDir::currentPath()).toStdString(); }

}  // namespace

TForm1::TForm1() : TForm1(nullptr) {}

TForm1::TForm1(Dialogs& dialogs) : TForm1(&dialogs) {}

TForm1::TForm1(Dialogs* dialogs)
    : Button1(new QPushButton(QStringLiteral("Load file"), this)),
      Button4(new QPushButton(QStringLiteral("Help"), this)),
      Button2(new QPushButton(QStringLiteral("Program"), this)),
      Button3(new QPushButton(QStringLiteral("Close"), this)),
      ProgressBar1(new PhaseBar(this)),
      Comport(new QGroupBox(this)),
      COM_1(new QRadioButton(QStringLiteral("COM_1"), Comport)),
      COM_2(new QRadioButton(QStringLiteral("COM_2"), Comport)),
      COM_3(new QRadioButton(QStringLiteral("COM_3"), Comport)),
      COM_4(new QRadioButton(QStringLiteral("COM_4"), Comport)),
      OpenDialog1(new QFileDialog(this)),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>(*this)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_),
      feedback_(*ProgressBar1, dialogs_, [this](const Message& message) { return DetailOf(message); }),
      bridge_(feedback_, *this),
      download_(images_, bridge_) {
  SetUpWindow();
  PlaceControls();
  SetUpTabOrder();
  SetUpOpenDialog();
  SetUpPortButtons();
  ConnectHandlers();
  LoadKernel();
}

// A message the download waits for counts as dismissed, so that its thread can end.
TForm1::~TForm1() { bridge_.Cancel(); }

void TForm1::SetUpWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(
      QStringLiteral("%1 v %2").arg(QString::fromLatin1(ApplicationTitle), QString::fromLatin1(VersionText)));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(265, 151);
  move(458, 285);
  setFont(WindowFont());
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);
}

void TForm1::PlaceControls() {
  Place(Button1, "Button1", 8, 24, 75, 25);
  Place(Button4, "Button4", 96, 24, 75, 25);
  Place(Button2, "Button2", 8, 72, 75, 25);
  Place(Button3, "Button3", 96, 72, 75, 25);
  Place(ProgressBar1, "ProgressBar1", 8, 120, 161, 16);
  Place(Comport, "Comport", 184, 16, 73, 121);
  Place(COM_1, "COM_1", 8, 16, 57, 17);
  Place(COM_2, "COM_2", 8, 40, 57, 17);
  Place(COM_3, "COM_3", 8, 64, 57, 17);
  Place(COM_4, "COM_4", 8, 88, 57, 17);
  COM_1->setChecked(true);
}

// The progress bar and the group box take no focus; the radio buttons stand
// in the group box's place.
void TForm1::SetUpTabOrder() {
  QWidget* const order[] = {Button1, Button2, COM_1, COM_2, COM_3, COM_4, Button3, Button4};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Qt's own dialog rather than the desktop's: only it takes the name of a file
// that does not exist when opening, which the loader then reports.
void TForm1::SetUpOpenDialog() {
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setNameFilter(QStringLiteral("Motorola hex-files (*.a20)"));
}

// Each radio button's menu points it at another port; its tooltip says which
// port it opens. COM_1, chosen at start, names the port at once.
void TForm1::SetUpPortButtons() {
  for (int button = 1; button <= PortChoices::Buttons; ++button) {
    QRadioButton* radio = PortButton(button);
    auto* point =
        new QAction(QString::fromStdString("Point " + PortChoices::ButtonName(button) + " at..."), radio);
    connect(point, &QAction::triggered, this, [this, button] { PointPort(button); });
    radio->addAction(point);
    radio->setContextMenuPolicy(Qt::ActionsContextMenu);
    radio->setToolTip(QString::fromStdString(PortTip(portChoices_.PortOf(button))));
  }
  SelectPort(1);
}

void TForm1::ConnectHandlers() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(COM_1, &QRadioButton::clicked, this, &TForm1::COM_1Click);
  connect(COM_2, &QRadioButton::clicked, this, &TForm1::COM_2Click);
  connect(COM_3, &QRadioButton::clicked, this, &TForm1::COM_3Click);
  connect(COM_4, &QRadioButton::clicked, this, &TForm1::COM_4Click);
  connect(&feedback_, &WindowFeedback::BarTextChanged, this, &TForm1::BarTextChanged);
}

void TForm1::LoadKernel() {
  Unheard unheard;
  LoadReport report;
  images_.Initialize(unheard, KernelFileName, &report);
  if (images_.KernelLoaded) return;
  kernelDetail_ = KernelDetail(CurrentFolder(), images_.LoadStatus, report);
  dialogs_.ShowMessage(KernelLoadFailedMessage(), kernelDetail_);
}

void TForm1::Button1Click() {
  const std::optional<std::string> fileName = dialogs_.ChooseFile(*OpenDialog1);
  if (fileName) LoadFile(*fileName);
}

bool TForm1::LoadFile(const std::string& fileName) {
  loadedFile_.Remember(fileName);
  LoadReport report;
  images_.LoadProgram(fileName, &report);
  if (!images_.FileLoaded) loadedFile_.Forget();
  ShowIdleBar();
  if (!images_.FileLoaded) {
    dialogs_.ShowMessage(LoadFailedMessage(images_.LoadStatus), LoadFailureWhere(fileName, report));
  }
  return images_.FileLoaded;
}

// One download at a time: "Program" is disabled while one runs.
void TForm1::Button2Click() {
  if (download_.Running()) return;
  if (!ReloadIfChanged()) {
    Q_EMIT ProgramEnded();
    return;
  }
  ShowBusy(true);
  download_.Start([this](ProgramResult result) { DownloadEnded(result); });
}

// The device gets the file as it is on disk: one rebuilt since it was loaded
// is loaded again, and a reload that fails sends nothing.
bool TForm1::ReloadIfChanged() {
  reloadNote_.clear();
  if (!images_.FileLoaded || !loadedFile_.ChangedOnDisk()) return true;
  const std::string fileName = loadedFile_.Name();
  if (!LoadFile(fileName)) return false;
  reloadNote_ = ReloadedNote(fileName);
  return true;
}

// While a download runs, nothing may change its image or its port. The
// focus waits on the window itself rather than move on to "Close", which a
// second press of Space meant for "Program" would press.
void TForm1::ShowBusy(bool busy) {
  if (busy) setFocus();
  Button1->setEnabled(!busy);
  Button2->setEnabled(!busy);
  Comport->setEnabled(!busy);
  if (busy) return;
  if (hasFocus()) Button2->setFocus();
  ShowIdleBar();
}

void TForm1::ShowIdleBar() {
  const QString path = QString::fromStdString(loadedFile_.Name());
  ProgressBar1->ShowIdle(QFileInfo(path).fileName());
  ProgressBar1->setToolTip(QDir::toNativeSeparators(path));
}

void TForm1::DownloadEnded(ProgramResult result) {
  ShowBusy(false);
  if (result == ProgramResult::Interrupted)
    dialogs_.ShowMessage(InterruptedMessage(download_.PortName()), {});
  if (std::exchange(closeWhenEnded_, false)) close();
  Q_EMIT ProgramEnded();
}

// Asks whether to stop the download in progress, and stops it at its next
// byte if the user says so; `closing` closes the window once it has ended.
// True when no download runs any more.
bool TForm1::StopDownload(bool closing) {
  if (download_.Interrupting()) {
    closeWhenEnded_ = closeWhenEnded_ || closing;
    return false;
  }
  const bool stop = dialogs_.Ask(StopQuestion(download_.PortName(), closing), ApplicationTitle);
  // The download may have ended while the user was being asked.
  if (!stop || !download_.Running()) return stop;
  closeWhenEnded_ = closing;
  download_.Interrupt();
  return false;
}

// Runs while the download waits for the message's box, so its port may be
// looked at. A network port's message already carries the port's reason.
std::string TForm1::DetailOf(const Message& message) const {
  if (message == ResetMessage()) return reloadNote_;
  if (message == KernelLoadFailedMessage()) return kernelDetail_;
  if (message == ResultMessage(ProgramResult::CannotOpenPort)) return download_.Port().OpenError();
  // The download waits on its thread until this message is dismissed, so its
  // last run holds still meanwhile.
  for (const ProgramResult result :
       {ProgramResult::NoResponse, ProgramResult::IllegalResponse, ProgramResult::EraseError,
        ProgramResult::ProgrammingError, ProgramResult::NoAcknowledge}) {
    if (message == ResultMessage(result))
      return run::FailureDetail(result, download_.LastRun(), download_.Port().Port());
  }
  return {};
}

void TForm1::Button3Click() { close(); }

void TForm1::Button4Click() { dialogs_.ShowPlainMessage(HelpText, ApplicationTitle); }

void TForm1::COM_1Click() { SelectPort(1); }
void TForm1::COM_2Click() { SelectPort(2); }
void TForm1::COM_3Click() { SelectPort(3); }
void TForm1::COM_4Click() { SelectPort(4); }

QRadioButton* TForm1::PortButton(int button) const {
  return std::array{COM_1, COM_2, COM_3, COM_4}[static_cast<std::size_t>(button - 1)];
}

void TForm1::SelectPort(int button) { download_.SetPort(portChoices_.PortOf(button)); }

void TForm1::PointPort(int button) {
  std::vector<std::string> offered{PortChoices::OwnPort(button)};
  for (const PortDescription& port : AvailablePorts()) {
    if (port.device != offered.front()) offered.push_back(port.device);
  }
  const std::optional<std::string> chosen =
      dialogs_.ChoosePort(PortChoices::ButtonName(button), offered, portChoices_.PortOf(button));
  if (!chosen) return;
  portChoices_.Point(button, *chosen);
  PortButton(button)->setToolTip(QString::fromStdString(PortTip(portChoices_.PortOf(button))));
  if (PortButton(button)->isChecked()) SelectPort(button);
}

// Escape asks to stop a download; otherwise it does what it always did.
void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && download_.Running()) {
    StopDownload(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Closing during a download asks first, and closes once it has stopped.
void TForm1::closeEvent(QCloseEvent* event) {
  if (download_.Running() && !StopDownload(true)) {
    event->ignore();
    return;
  }
  images_.Finitialize();
  event->accept();
}

}  // namespace qvr
