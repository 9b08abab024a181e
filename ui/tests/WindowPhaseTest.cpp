// What the bar says: the phase of the download in progress, busy while the
// device owes a slow answer, and the loaded file when idle.
#include <QProgressBar>

#include "download/ProgramMessages.h"
#include "download/ProgramRecords.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

// What the bar showed at one change of its text. busy means a maximum of 0, which makes Qt draw
// the bar as busy.
struct BarLook {
  std::string text;
  bool busy;

  bool operator==(const BarLook&) const = default;
};

// Lets gtest print a BarLook in failure output as its text, with (busy) appended.
void PrintTo(const BarLook& look, std::ostream* out) { *out << look.text << (look.busy ? " (busy)" : ""); }

using WindowPhase = WindowTest;

// Each text change is checked against the bar itself at emit time and then logged. With 3 records
// the expected log is Probing..., Sync, Kernel, Erasing..., Record 1 of 3 to Record 3 of 3, then
// End record; only the probe, sync and erase steps are busy. At least two records keep the record
// count visible.
TEST_F(WindowPhase, TheBarGoesThroughProbeKernelEraseAndEachRecord) {
  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  const int records = static_cast<int>(CountDataRecords(*form->LoadedImages().ProgramImage));
  ASSERT_GE(records, 2);
  std::vector<BarLook> looks;
  QObject::connect(form.get(), &TForm1::BarTextChanged, [&](const QString& text) {
    EXPECT_EQ(text, form->ProgressBar1->text());
    EXPECT_TRUE(form->ProgressBar1->isTextVisible()) << text.toStdString();
    looks.push_back({text.toStdString(), form->ProgressBar1->maximum() == 0});
  });
  Program();
  EXPECT_TRUE(device.Finish().Ok());

  std::vector<BarLook> expected = {
      {"Probing...", true}, {"Sync", true}, {"Kernel", false}, {"Erasing...", true}};
  for (int record = 1; record <= records; ++record)
    expected.push_back({"Record " + std::to_string(record) + " of " + std::to_string(records), false});
  expected.push_back({"End record", false});
  EXPECT_EQ(looks, expected);
}

// Idle, the bar shows the loaded file's name, with its full path as the tooltip. It returns to
// that name after a download, with value 0 and maximum 32768, and hides its text once a load
// fails.
TEST_F(WindowPhase, IdleTheBarIsEmptyAndNamesTheLoadedFile) {
  EXPECT_FALSE(form->ProgressBar1->isTextVisible()) << "no file loaded yet";
  Load(DemoProgram());
  EXPECT_TRUE(form->ProgressBar1->isTextVisible());
  EXPECT_EQ(form->ProgressBar1->text(), "demo-program.a20");
  EXPECT_EQ(form->ProgressBar1->toolTip().toStdString(), DemoProgram());
  EXPECT_EQ(form->ProgressBar1->value(), 0);

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Program();
  EXPECT_EQ(dialogs.messages.back(), ResultMessage(ProgramResult::Programmed));
  EXPECT_EQ(form->ProgressBar1->text(), "demo-program.a20") << "named again once the download is over";
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 32768);

  Load((dir.Path() / "missing.a20").string());
  EXPECT_FALSE(form->ProgressBar1->isTextVisible()) << "a failed load leaves nothing loaded";
}

// A device that never answers: the bar stops looking busy once the failure is told.
TEST_F(WindowPhase, AFailedProbeLeavesTheBarStillUnderItsMessage) {
  // answerProbe is 0 so that the device never answers. The hook captures the bar when the
  // no-response result is shown: it still reads Probing... but is no longer busy.
  SimulatedDevice device({.answerProbe = 0});
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  std::optional<BarLook> underMessage;
  dialogs.onMessage = [&](const Message& message) {
    if (message == ResultMessage(ProgramResult::NoResponse))
      underMessage = BarLook{form->ProgressBar1->text().toStdString(), form->ProgressBar1->maximum() == 0};
  };
  Program();
  device.Finish();
  EXPECT_EQ(underMessage, (BarLook{"Probing...", false}));
  EXPECT_EQ(form->ProgressBar1->text(), "demo-program.a20");
}

}  // namespace
}  // namespace qvr::test
