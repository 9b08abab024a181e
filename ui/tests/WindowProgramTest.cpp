// "Program" in the window against a simulated device on a pseudo-terminal.
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "download/ProgramMessages.h"
#include "ports/PortName.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

struct BarStep {
  int value;
  int maximum;

  bool operator==(const BarStep&) const = default;
};

class WindowProgram : public WindowTest {
 protected:
  WindowProgram() {
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [this](int value) {
      bar.push_back({value, form->ProgressBar1->maximum()});
    });
  }

  bool BarPassed(BarStep step) const { return std::ranges::find(bar, step) != bar.end(); }

  std::vector<BarStep> bar;
};

const Message Programmed = ResultMessage(ProgramResult::Programmed);

TEST_F(WindowProgram, LoadThenProgramSendsTheImageWhileTheBarRunsFullAndBack) {
  SimulatedDevice device;
  RoutePort("COM2", device.Path());
  form->COM_2->click();
  Load(DemoProgram());
  form->Button2->click();
  const sim::SessionResult session = device.Finish();

  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
  const Image& program = *form->LoadedImages().ProgramImage;
  EXPECT_EQ(session.image, std::vector<std::uint8_t>(program.begin(), program.end()));
  EXPECT_TRUE(BarPassed({1024, 1024})) << "the kernel filled the bar";
  EXPECT_TRUE(BarPassed({32768, 32768})) << "the program filled the bar";
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back().value, 0);
  EXPECT_FALSE(form->ComPort1.Connected());
}

TEST_F(WindowProgram, ComPortRoutedToSer2netProgramsTheDeviceOverTheNetwork) {
  Load(DemoProgram());
  for (const NetworkMode mode : {NetworkMode::Raw, NetworkMode::Rfc2217}) {
    SimulatedDevice device;
    Ser2net server(device.Path(), mode);
    RoutePort("COM1", server.Url());
    dialogs.messages.clear();
    form->COM_1->click();
    form->Button2->click();
    const sim::SessionResult session = device.Finish();

    SCOPED_TRACE(server.Url());
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
    EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
    const Image& program = *form->LoadedImages().ProgramImage;
    EXPECT_EQ(session.image, std::vector<std::uint8_t>(program.begin(), program.end()));
    EXPECT_FALSE(form->ComPort1.Connected());
  }
}

TEST_F(WindowProgram, PortFailureIsOneComErrorAndTheWindowStaysUsable) {
  Load(DemoProgram());
  {
    SimulatedDevice failing({.hangupAfterRecord = 2});
    RoutePort("COM1", failing.Path());
    form->Button2->click();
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
  form->Button2->click();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(device.Finish().Ok());
}

// A window started without its kernel sends nothing, however the user goes on.
TEST_F(WindowProgram, WithoutAKernelProgramSaysSoAndSendsNothing) {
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
  form->Button2->click();

  EXPECT_EQ(dialogs.messages, (std::vector<Message>{kernelMissing, kernelMissing}));
  EXPECT_TRUE(device.Finish().wire.empty());
  EXPECT_FALSE(form->ComPort1.Connected());
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

// Clicks and keys on the controls, delivered at once: straight to a control
// and through the window system.
void PokeEveryControl(TForm1& form) {
  for (QAbstractButton* control :
       std::initializer_list<QAbstractButton*>{form.Button1, form.Button3, form.Button4, form.COM_4}) {
    QTest::mouseClick(control, Qt::LeftButton);
  }
  QTest::keyClick(form.Button2, Qt::Key_Space);
  QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                    form.COM_3->mapTo(&form, form.COM_3->rect().center()));
  QTest::keyClick(form.windowHandle(), Qt::Key_Space);
}

// Clicks and a close request (the close box) left queued, to be delivered later.
void QueueClicks(TForm1& form) {
  for (QWidget* control : std::initializer_list<QWidget*>{form.Button1, form.Button4, form.COM_2}) {
    const QPointF centre = control->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      QCoreApplication::postEvent(control, new QMouseEvent(type, centre, control->mapToGlobal(centre),
                                                           Qt::LeftButton, held, Qt::NoModifier));
    }
  }
  QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
}

TEST_F(WindowProgram, InputDuringTheTransferReachesNoControlThenOrLater) {
  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  dialogs.fileDialogRuns = 0;
  int pokedAt = 0;
  QTimer poker;
  poker.setInterval(0);
  QObject::connect(&poker, &QTimer::timeout, [&] {
    if (pokedAt != 0 || form->ProgressBar1->value() == 0) return;
    pokedAt = form->ProgressBar1->value();
    PokeEveryControl(*form);
    QueueClicks(*form);
  });
  poker.start();
  dialogs.onMessage = [&](const Message& message) {
    if (message == Programmed) QueueClicks(*form);
  };

  form->Button2->click();
  poker.stop();
  QCoreApplication::processEvents();

  EXPECT_GT(pokedAt, 0) << "the controls were poked while the bar moved";
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), Programmed}));
  EXPECT_TRUE(device.Finish().Ok());
  EXPECT_EQ(dialogs.fileDialogRuns, 0);
  EXPECT_TRUE(dialogs.plainMessages.empty());
  EXPECT_TRUE(form->COM_1->isChecked());
  EXPECT_EQ(form->ComPort1.Port(), "COM1");
  EXPECT_TRUE(form->isVisible());
  const Images& images = form->LoadedImages();
  EXPECT_TRUE(images.KernelImage && images.ProgramImage);

  form->Button4->click();
  EXPECT_EQ(dialogs.plainMessages.size(), 1u) << "the window answers again once the action is over";
}

}  // namespace
}  // namespace qvr::test
