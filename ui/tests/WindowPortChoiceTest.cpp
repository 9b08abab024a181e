// COM_1 to COM_4 pointed at any port from the window, and remembered.
#include <QAction>
#include <QRadioButton>

#include "download/ProgramMessages.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

using WindowPortChoice = WindowTest;

// Queues the answer the port dialog will give, then triggers the button's only action. The ASSERT
// here ends just this helper, not the calling test.
void PointAt(QRadioButton* button, ScriptedDialogs& dialogs, const std::string& port) {
  dialogs.portAnswers.push_back(port);
  ASSERT_EQ(button->actions().size(), 1);
  button->actions().first()->trigger();
}

// The messages of a successful download: the reset prompt, then the result.
const std::vector<Message> Programmed = {ResetMessage(), ResultMessage(ProgramResult::Programmed)};

// The adapter is a symlink, so the remembered name can later lead to a new device. Pointing COM_2
// records one dialog call, with COM2 offered first, and COM1 stays in use until COM_2 is clicked.
TEST_F(WindowPortChoice, APointedButtonOpensItsPortAndIsRememberedAcrossWindows) {
  // A name that stays while the device behind it changes, as a USB adapter's does.
  const std::filesystem::path adapter = dir.Path() / "ttyUSB-bench";
  Load(DemoProgram());
  {
    SimulatedDevice device;
    std::filesystem::create_symlink(device.Path(), adapter);
    PointAt(form->COM_2, dialogs, adapter.string());
    ASSERT_EQ(dialogs.portChoices.size(), 1u);
    EXPECT_EQ(dialogs.portChoices[0].button, "COM_2");
    EXPECT_EQ(dialogs.portChoices[0].current, "COM2");
    EXPECT_EQ(dialogs.portChoices[0].offered.front(), "COM2") << "its own port comes first";
    EXPECT_EQ(form->ComPort1().Port(), "COM1") << "pointing a button does not choose it";
    form->COM_2->click();
    EXPECT_EQ(form->ComPort1().Port(), adapter.string());
    Program();
    EXPECT_EQ(dialogs.messages, Programmed);
    EXPECT_TRUE(device.Finish().Ok());
  }

  // A new window reads the remembered choice: COM_2's tooltip names the adapter and COM_3 keeps
  // COM3. Messages are cleared because dialogs outlives the first window.
  form = std::make_unique<TForm1>(dialogs);
  form->show();
  EXPECT_EQ(form->COM_2->text(), "COM_2") << "the caption stays";
  EXPECT_NE(form->COM_2->toolTip().toStdString().find(adapter.string()), std::string::npos);
  EXPECT_NE(form->COM_3->toolTip().toStdString().find("COM3"), std::string::npos);
  SimulatedDevice device;
  std::filesystem::remove(adapter);
  std::filesystem::create_symlink(device.Path(), adapter);
  form->COM_2->click();
  Load(DemoProgram());
  dialogs.messages.clear();
  Program();
  EXPECT_EQ(dialogs.messages, Programmed);
  EXPECT_TRUE(device.Finish().Ok());
}

// The chosen button moves the port at once, open or not; its own name points it back.
TEST_F(WindowPortChoice, PointingTheChosenButtonRenamesThePort) {
  // Pointing the checked button renames the open port at once. Pointing it back to its own name
  // means a new window starts at COM1 again.
  PointAt(form->COM_1, dialogs, (dir.Path() / "elsewhere").string());
  EXPECT_EQ(form->ComPort1().Port(), (dir.Path() / "elsewhere").string());
  PointAt(form->COM_1, dialogs, "COM1");
  EXPECT_EQ(form->ComPort1().Port(), "COM1");

  form = std::make_unique<TForm1>(dialogs);
  EXPECT_EQ(form->ComPort1().Port(), "COM1") << "pointed back, nothing is remembered";
}

TEST_F(WindowPortChoice, CancelledChoiceChangesNothing) {
  // A nullopt answer cancels the dialog, so clicking COM_3 opens its default port, COM3.
  dialogs.portAnswers.push_back(std::nullopt);
  form->COM_3->actions().first()->trigger();
  form->COM_3->click();
  EXPECT_EQ(form->ComPort1().Port(), "COM3");
}

}  // namespace
}  // namespace qvr::test
