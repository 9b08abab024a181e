// Escape or closing the window while a device is programmed: the user is
// asked, and Yes stops the download and closes the port.
#include <QPushButton>
#include <QTest>

#include "download/ProgramMessages.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

enum class Request { Escape, CloseButton, CloseBox };

struct StopCase {
  const char* name;
  Request request;
  bool stop;  // the answer to the question
};

void Make(TForm1& form, Request request) {
  switch (request) {
    case Request::Escape:
      // At the button that has the focus; the window takes what it leaves.
      QTest::keyClick(form.Button3, Qt::Key_Escape);
      return;
    case Request::CloseButton:
      QTest::mouseClick(form.Button3, Qt::LeftButton);
      return;
    case Request::CloseBox:
      form.close();
      return;
  }
}

sim::SimOptions NeverErased() { return {.eraseReply = std::nullopt}; }

using WindowStop = WindowTest;

TEST_F(WindowStop, StopIsAskedForThenTheDownloadEndsAndThePortCloses) {
  const StopCase cases[] = {
      {"Escape, Yes", Request::Escape, true},      {"Escape, No", Request::Escape, false},
      {"Close, Yes", Request::CloseButton, true},  {"Close, No", Request::CloseButton, false},
      {"close box, Yes", Request::CloseBox, true}, {"close box, No", Request::CloseBox, false},
  };
  for (const StopCase& stop : cases) {
    SCOPED_TRACE(stop.name);
    dialogs = {};
    dialogs.answers = {stop.stop};
    form = std::make_unique<TForm1>(dialogs);
    form->show();
    // A device that is to be stopped never reports its erase: the download
    // cannot have ended by the time the user answers.
    SimulatedDevice device(stop.stop ? NeverErased() : sim::SimOptions{});
    RoutePort("COM1", device.Path());
    Load(DemoProgram());
    bool asked = false;
    QObject::connect(form.get(), &TForm1::BarTextChanged, [&](const QString& text) {
      if (text != "Erasing..." || asked) return;
      asked = true;
      Make(*form, stop.request);
    });
    Program();
    const sim::SessionResult session = device.Finish();

    ASSERT_TRUE(asked);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].caption, "QVR Download");
    EXPECT_NE(dialogs.questions[0].text.find("COM1"), std::string::npos) << dialogs.questions[0].text;
    EXPECT_FALSE(form->ComPort1().Connected());
    const bool closing = stop.request != Request::Escape;
    if (stop.stop) {
      const Message interrupted{"Interrupted; COM1 closed", "QVR Info", MessageIcon::Information};
      EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), interrupted}));
      EXPECT_EQ(session.recordsReceived, 0);
      EXPECT_FALSE(session.Completed());
      EXPECT_EQ(form->isVisible(), !closing) << "closing closes the window once the download has stopped";
      EXPECT_EQ(form->LoadedImages().KernelImage == nullptr, closing);
    } else {
      EXPECT_EQ(dialogs.messages,
                (std::vector<Message>{ResetMessage(), ResultMessage(ProgramResult::Programmed)}));
      EXPECT_TRUE(session.Ok());
      EXPECT_TRUE(form->isVisible());
    }
  }
}

TEST_F(WindowStop, EscapeWhenIdleAsksNothing) {
  Load(DemoProgram());
  QTest::keyClick(form->Button3, Qt::Key_Escape);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(form->isVisible());
}

// The port is free again: the next press programs the device.
TEST_F(WindowStop, AfterAStoppedDownloadTheNextOneRuns) {
  Load(DemoProgram());
  {
    SimulatedDevice device(NeverErased());
    RoutePort("COM1", device.Path());
    dialogs.answers = {true};
    QObject::connect(form.get(), &TForm1::BarTextChanged, form.get(), [&](const QString& text) {
      if (text == "Erasing..." && !dialogs.answers.empty()) Make(*form, Request::Escape);
    });
    Program();
    device.Finish();
  }
  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  dialogs.messages.clear();
  Program();
  EXPECT_EQ(dialogs.messages,
            (std::vector<Message>{ResetMessage(), ResultMessage(ProgramResult::Programmed)}));
  EXPECT_TRUE(device.Finish().Ok());
}

}  // namespace
}  // namespace qvr::test
