// "Program" in the window against a simulated device on a pseudo-terminal.
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "download/ProgramMessages.h"
#include "ports/PortName.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

// One valueChanged of the bar, with the maximum in force at that moment, so phases with different
// ranges can be told apart.
struct BarStep {
  int value;
  int maximum;

  bool operator==(const BarStep&) const = default;
};

class WindowProgram : public WindowTest {
 protected:
  // Connected in the constructor, after the base fixture has made the form, so every value the bar
  // takes is recorded.
  WindowProgram() {
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [this](int value) {
      bar.push_back({value, form->ProgressBar1->maximum()});
    });
  }

  // True if the step appears anywhere in the recorded history, in any order.
  bool BarPassed(BarStep step) const { return std::ranges::find(bar, step) != bar.end(); }

  std::vector<BarStep> bar;
};

const Message Programmed = ResultMessage(ProgramResult::Programmed);

// The device must receive exactly the loaded program. The bar must reach 1024 of 1024 for the
// kernel and 32768 of 32768 for the program, then end at 0, and the port must be closed after
// success.
TEST_F(WindowProgram, LoadThenProgramSendsTheImageWhileTheBarRunsFullAndBack) {
  SimulatedDevice device;
  RoutePort("COM2", device.Path());
  form->COM_2->click();
  Load(DemoProgram());
  Program();
  const sim::SessionResult session = device.Finish();

  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
  const Image& program = *form->LoadedImages().ProgramImage;
  EXPECT_EQ(session.image, std::vector<std::uint8_t>(program.begin(), program.end()));
  EXPECT_TRUE(BarPassed({1024, 1024})) << "the kernel filled the bar";
  EXPECT_TRUE(BarPassed({32768, 32768})) << "the program filled the bar";
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back().value, 0);
  EXPECT_FALSE(form->ComPort1().Connected());
}

// Each mode gets a fresh device and server, and the messages are cleared each round so that each
// round is checked on its own.
TEST_F(WindowProgram, ComPortRoutedToSer2netProgramsTheDeviceOverTheNetwork) {
  Load(DemoProgram());
  for (const NetworkMode mode : {NetworkMode::Raw, NetworkMode::Rfc2217}) {
    SimulatedDevice device;
    Ser2net server(device.Path(), mode);
    RoutePort("COM1", server.Url());
    dialogs.messages.clear();
    form->COM_1->click();
    Program();
    const sim::SessionResult session = device.Finish();

    SCOPED_TRACE(server.Url());
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
    EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
    const Image& program = *form->LoadedImages().ProgramImage;
    EXPECT_EQ(session.image, std::vector<std::uint8_t>(program.begin(), program.end()));
    EXPECT_FALSE(form->ComPort1().Connected());
  }
}

// hangupAfterRecord is 2, so the device drops the line during the records. Exactly two messages
// result: the reset prompt, then one COM Error whose text begins with the port description and a
// colon and then gives a reason. A second download with a working device must then succeed.
TEST_F(WindowProgram, PortFailureIsOneComErrorAndTheWindowStaysUsable) {
  Load(DemoProgram());
  {
    SimulatedDevice failing({.hangupAfterRecord = 2});
    RoutePort("COM1", failing.Path());
    Program();
    failing.Finish();
  }
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const Message& failure = dialogs.messages[1];
  EXPECT_EQ(failure.caption, "COM Error");
  EXPECT_EQ(failure.icon, MessageIcon::Error);
  const std::string port = ResolvePort("COM1").description + ": ";
  EXPECT_EQ(failure.text.substr(0, port.size()), port) << failure.text;
  EXPECT_GT(failure.text.size(), port.size()) << "says why, after naming the port";
  EXPECT_EQ(form->ProgressBar1->value(), 0);

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  dialogs.messages.clear();
  Program();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(device.Finish().Ok());
}

// The port stays open after a failure before the transfers; choosing another
// moves it there, on the thread the port lives on.
TEST_F(WindowProgram, AnotherPortChosenAfterAFailureMovesTheOpenPort) {
  // With syncReply 0x00 the download reports an illegal response and leaves the port open.
  // Clicking COM_2 renames the port while it is still open, and the next run uses the new device.
  SimulatedDevice wrong({.syncReply = 0x00});
  RoutePort("COM1", wrong.Path());
  Load(DemoProgram());
  Program();
  EXPECT_EQ(dialogs.messages.back(), ResultMessage(ProgramResult::IllegalResponse));
  EXPECT_TRUE(form->ComPort1().Connected()) << "left open";

  SimulatedDevice device;
  RoutePort("COM2", device.Path());
  form->COM_2->click();
  EXPECT_EQ(form->ComPort1().Port(), "COM2");
  EXPECT_TRUE(form->ComPort1().Connected()) << "open under its new name";
  wrong.Finish();
  dialogs.messages.clear();
  Program();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(device.Finish().Ok());
}

// A window started without its kernel sends nothing, however the user goes on.
TEST_F(WindowProgram, WithoutAKernelProgramSaysSoAndSendsNothing) {
  // The kernel file is replaced by a directory of the same name, so the new window cannot load it.
  // Each Program press repeats the start-up message, writes nothing to the wire and never opens
  // the port.
  form.reset();
  std::filesystem::remove(dir.Path() / KernelFileName);
  std::filesystem::create_directory(dir.Path() / KernelFileName);
  const Message kernelMissing{"Can not load 'Velkor.a20'", "File error", MessageIcon::Error};
  form = std::make_unique<TForm1>(dialogs);
  form->show();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{kernelMissing})) << "start-up keeps its message";

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  Program();

  EXPECT_EQ(dialogs.messages, (std::vector<Message>{kernelMissing, kernelMissing}));
  EXPECT_TRUE(device.Finish().wire.empty());
  EXPECT_FALSE(form->ComPort1().Connected());
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

// Counts the paints of a control while `during` holds.
class PaintCounter : public QObject {
 public:
  // Installs itself as the control's event filter. It counts paints only while during_ returns
  // true.
  PaintCounter(QWidget& control, std::function<bool()> during) : during_(std::move(during)) {
    control.installEventFilter(this);
  }

  int paints = 0;

 protected:
  // Returning false lets every paint still reach the control, so counting does not change what is
  // drawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && during_()) ++paints;
    return false;
  }

 private:
  std::function<bool()> during_;
};

// Clicks on every control, as the user makes them: the disabled ones must
// come to nothing, the others must answer.
void ClickEveryControl(TForm1& form) {
  // Qt ignores mouse clicks on disabled widgets, so these clicks reach only the enabled controls.
  // The Space key on Button2 tries the keyboard path as well.
  for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
           form.Button1, form.Button2, form.Button3, form.Button4, form.COM_4}) {
    QTest::mouseClick(control, Qt::LeftButton);
  }
  QTest::keyClick(form.Button2, Qt::Key_Space);
}

// On the first nonzero bar value, while downloading is still false, the handler records which
// controls are enabled and clicks them all, once only. fileDialogRuns is reset after Load so that
// any file dialog opened by the clicks is counted. The No answer keeps Close from stopping the
// download, and ProgramEnded ends the paint count.
TEST_F(WindowProgram, WhileTheDeviceIsProgrammedTheWindowAnswersButStartsNothingElse) {
  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  dialogs.fileDialogRuns = 0;
  dialogs.answers = {false};  // "Close": No, the download goes on
  bool downloading = false;
  const PaintCounter barPaints(*form->ProgressBar1, [&] { return downloading; });
  std::vector<bool> enabled;
  QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
    if (value == 0 || downloading) return;
    downloading = true;
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             form->Button1, form->Button2, form->COM_1, form->COM_4, form->Button3, form->Button4}) {
      enabled.push_back(control->isEnabled());
    }
    ClickEveryControl(*form);
  });
  QObject::connect(form.get(), &TForm1::ProgramEnded, [&] { downloading = false; });

  Program();

  ASSERT_FALSE(enabled.empty()) << "the bar moved while the device was programmed";
  // The order matches the list above: Button1, Button2, COM_1 and COM_4 are disabled, while
  // Button3 and Button4 are enabled.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, true, true}))
      << "Load file, Program and the ports are disabled; Close and Help are not";
  EXPECT_EQ(dialogs.plainMessages,
            (std::vector<PlainMessage>{{"No help text available yet", "QVR Download"}}))
      << "Help answers at once";
  ASSERT_EQ(dialogs.questions.size(), 1u) << "Close asks before it stops the download";
  EXPECT_GT(barPaints.paints, 0) << "the window repaints";
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(device.Finish().Ok());
  EXPECT_EQ(dialogs.fileDialogRuns, 0);
  // The clicks changed nothing: COM_1 is still chosen, no file dialog ran, the window is open, the
  // images are kept, and the disabled controls are enabled again.
  EXPECT_TRUE(form->COM_1->isChecked());
  EXPECT_EQ(form->ComPort1().Port(), "COM1");
  EXPECT_TRUE(form->isVisible());
  const Images& images = form->LoadedImages();
  EXPECT_TRUE(images.KernelImage && images.ProgramImage);
  for (const QWidget* control :
       std::initializer_list<const QWidget*>{form->Button1, form->Button2, form->COM_4}) {
    EXPECT_TRUE(control->isEnabled()) << "enabled again once the download is over";
  }
}

}  // namespace
}  // namespace qvr::test
