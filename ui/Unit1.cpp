#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "common/Version.h"
#include "images/LoadMessages.h"
#include "ui/InputBlock.h"
#include "ui/QtDialogs.h"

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

}  // namespace

TForm1::TForm1() : TForm1(nullptr) {}

TForm1::TForm1(Dialogs& dialogs) : TForm1(&dialogs) {}

TForm1::TForm1(Dialogs* dialogs)
    : Button1(new QPushButton(QStringLiteral("Load file"), this)),
      Button4(new QPushButton(QStringLiteral("Help"), this)),
      Button2(new QPushButton(QStringLiteral("Program"), this)),
      Button3(new QPushButton(QStringLiteral("Close"), this)),
      ProgressBar1(new QProgressBar(this)),
      Comport(new QGroupBox(this)),
      COM_1(new QRadioButton(QStringLiteral("COM_1"), Comport)),
      COM_2(new QRadioButton(QStringLiteral("COM_2"), Comport)),
      COM_3(new QRadioButton(QStringLiteral("COM_3"), Comport)),
      COM_4(new QRadioButton(QStringLiteral("COM_4"), Comport)),
      OpenDialog1(new QFileDialog(this)),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>(*this)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_),
      feedback_(*ProgressBar1, dialogs_),
      downloader_(ComPort1, images_, feedback_) {
  SetUpWindow();
  PlaceControls();
  SetUpTabOrder();
  SetUpOpenDialog();
  ConnectHandlers();
  images_.Initialize(feedback_);
}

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
  ProgressBar1->setRange(0, static_cast<int>(ImageSize));
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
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

void TForm1::ConnectHandlers() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(COM_1, &QRadioButton::clicked, this, &TForm1::COM_1Click);
  connect(COM_2, &QRadioButton::clicked, this, &TForm1::COM_2Click);
  connect(COM_3, &QRadioButton::clicked, this, &TForm1::COM_3Click);
  connect(COM_4, &QRadioButton::clicked, this, &TForm1::COM_4Click);
}

void TForm1::Button1Click() {
  const std::optional<std::string> fileName = dialogs_.ChooseFile(*OpenDialog1);
  if (fileName) LoadFile(*fileName);
}

void TForm1::LoadFile(const std::string& fileName) {
  images_.LoadProgram(fileName);
  if (!images_.FileLoaded) dialogs_.ShowMessage(LoadFailedMessage(images_.LoadStatus));
}

// The download runs right here, on the window's thread; the window keeps
// painting through the feedback while the block keeps the user's hands off it.
void TForm1::Button2Click() {
  const InputBlock block(*this);
  downloader_.ProgramDevice();
}

void TForm1::Button3Click() { close(); }

void TForm1::Button4Click() { dialogs_.ShowPlainMessage(HelpText, ApplicationTitle); }

void TForm1::COM_1Click() { ComPort1.SetPort(ComPortName(1)); }
void TForm1::COM_2Click() { ComPort1.SetPort(ComPortName(2)); }
void TForm1::COM_3Click() { ComPort1.SetPort(ComPortName(3)); }
void TForm1::COM_4Click() { ComPort1.SetPort(ComPortName(4)); }

void TForm1::closeEvent(QCloseEvent* event) {
  images_.Finitialize();
  event->accept();
}

}  // namespace qvr
