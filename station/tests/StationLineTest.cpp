// The station leading a line, on Qt's offscreen screen with fixtures played
// by qvr-sim: a failed board sent to the job's reject tray, a fixture stopped
// by its alarm and started again from its tile, a lot that ends at its
// quantity, the operator and scanned labels in every receipt, and a locked
// job that only the line engineer's PIN opens for changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <fstream>

#include "job/JobFile.h"
#include "station/JobDialog.h"
#include "station/OperatorPrompt.h"
#include "station/PinDialog.h"
#include "station/SlotTile.h"
#include "station/StationWindow.h"
#include "station/tests/JobFiles.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace qvr::station {
namespace {

using namespace std::chrono_literals;
using test::Receipts;

constexpr int BoardsMs = 60'000;

class StationLine : public testing::Test {
 protected:
  // The station's settings in the test's folder, whatever folder Qt found
  // for them first in this process.
  StationLine() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(Config().string()));
    window = std::make_unique<StationWindow>();
  }

  std::filesystem::path Config() const { return dir.Path() / "config"; }
  std::string Link(const std::string& name) const { return (dir.Path() / name).string(); }

  // A fixture played by qvr-sim on `name`, paced as a real line.
  std::unique_ptr<test::Subprocess> Fixture(const std::string& name, std::vector<std::string> options) const {
    options.insert(options.begin(), {QVR_SIM_EXECUTABLE, "--link", Link(name), "--baud", "9600"});
    auto sim = std::make_unique<test::Subprocess>(options, test::Launch{});
    EXPECT_TRUE(sim->ReadLine(10s).starts_with("qvr-sim: device on ")) << name;
    return sim;
  }

  // A job of `slots`, changed by `change` before it is written and opened.
  template <typename Change>
  void Open(const std::vector<JobSlot>& slots, Change change) {
    const std::string file = jobs.Write("Door controller", slots);
    std::string error;
    Job job = *ReadJob(file, error);
    change(job);
    ASSERT_TRUE(WriteJob(job, file, error)) << error;
    ASSERT_TRUE(window->OpenJob(file));
  }

  template <typename Dialog>
  Dialog* Awaited() const {
    Dialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window->findChild<Dialog*>()) != nullptr && dialog->isVisible(); }, 5000));
    return dialog;
  }

  // Every tile's text, as a screen reader hears it.
  std::string Spoken(int tile) const { return window->Tiles().at(tile)->Spoken().toStdString(); }

  test::TempDir dir;
  test::JobFolder jobs{dir.Path()};
  std::unique_ptr<StationWindow> window;
};

// A board refused at its third record: the tile says where the board goes
// for as long as it is in, and no more once it is out.
TEST_F(StationLine, AFailedBoardIsSentToTheJobsRejectTrayUntilItIsOut) {
  const auto fixture = Fixture("a1", {"--boards", "2", "--take-out", "3000", "--record-reply", "3=15"});
  Open({{"A1", Link("a1")}}, [](Job& job) { job.reject = "red tray"; });
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Tiles()[0]->Counts().failed == 1; }, BoardsMs))
      << Spoken(0);
  EXPECT_TRUE(window->Tiles()[0]->Spoken().contains(": Put the board in the red tray. Last board FAIL"))
      << Spoken(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Tiles()[0]->Spoken().contains(": Waiting for a board."); },
                              BoardsMs))
      << Spoken(0);
  EXPECT_FALSE(window->Tiles()[0]->Spoken().contains("red tray")) << Spoken(0);
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
}

// A1 fails twice in a row and stops: its tile says "Check fixture A1" with
// the failures' phase, and a sound is asked for; A2 goes on. Start on A1's
// tile starts it again, where it was: its failed board still in.
TEST_F(StationLine, AFixtureThatKeepsFailingStopsSaysSoAndStartsAgainFromItsTile) {
  const auto failing = Fixture("a1", {"--boards", "3", "--take-out", "3000", "--record-reply", "3=15"});
  const auto good = Fixture("a2", {"--boards", "2", "--take-out", "3000"});
  Open({{"A1", Link("a1")}, {"A2", Link("a2")}}, [](Job& job) { job.alarmAfter = 2; });
  window->show();
  window->StartStation();
  SlotTile& a1 = *window->Tiles()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return a1.Spoken().contains(": Check fixture A1"); }, BoardsMs))
      << Spoken(0);
  EXPECT_TRUE(a1.Spoken().contains("2 boards in a row")) << Spoken(0);
  EXPECT_EQ(a1.Counts().failed, 2);
  EXPECT_GE(window->Sound().Asked(), 1);
  EXPECT_TRUE(a1.StartButton()->isVisible());
  EXPECT_TRUE(window->Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Tiles()[1]->Counts().passed == 2; }, BoardsMs))
      << Spoken(1);
  EXPECT_TRUE(a1.Spoken().contains(": Check fixture A1")) << "the alarm ended by itself: " << Spoken(0);

  // The failed board is still in: started again, A1 asks for it first.
  QTest::mouseClick(a1.StartButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a1.Spoken().contains(": Take the board out."); }, 5000))
      << Spoken(0);
  EXPECT_FALSE(a1.StartButton()->isVisible());
  EXPECT_EQ(window->Sound().Asked(), 1) << "one alarm, one sound";
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  const auto receipts = Receipts(dir.Path() / "receipts.jsonl");
  EXPECT_EQ(receipts.size(), 4u);
}

// The lot of two is complete after two good boards: the third board in the
// fixture is not started, and the window says so.
TEST_F(StationLine, ALotEndsAtItsQuantity) {
  const auto fixture = Fixture("a1", {"--boards", "3", "--take-out", "3000"});
  Open({{"A1", Link("a1")}}, [](Job& job) {
    job.lot = "2024-117";
    job.quantity = 2;
  });
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 2 * BoardsMs)) << Spoken(0);
  EXPECT_EQ(window->Tiles()[0]->Counts().passed, 2);
  EXPECT_TRUE(window->banner->text().contains("Lot 2024-117: 2 of 2 good boards: the lot is complete"))
      << window->banner->text().toStdString();
  window->StartStation();
  EXPECT_FALSE(window->Running()) << "a complete lot started again";
  EXPECT_TRUE(window->banner->text().contains("the lot is complete")) << window->banner->text().toStdString();
  EXPECT_EQ(Receipts(dir.Path() / "receipts.jsonl").size(), 2u);
}

// Start asks who runs the line; each board waits for its label, scanned into
// its tile; a label that passed already in the lot is refused with a message.
// The operator, the lot, the slot and the label go into every receipt.
TEST_F(StationLine, BoardsWaitForTheirScannedLabelsAndNoLabelPassesTwice) {
  const auto fixture = Fixture("a1", {"--boards", "2", "--take-out", "3000"});
  Open({{"A1", Link("a1")}}, [](Job& job) {
    job.lot = "2024-117";
    job.scan = true;
  });
  window->show();
  window->AskToStart();
  OperatorPrompt* prompt = Awaited<OperatorPrompt>();
  ASSERT_TRUE(prompt);
  QTest::keyClicks(prompt->name, "Ana Lima");
  QTest::keyClick(prompt->name, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Running(); }, 5000));
  SlotTile& tile = *window->Tiles()[0];
  const auto scan = [&](const char* label) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile.State() == SlotState::AwaitingLabel; }, BoardsMs))
        << Spoken(0);
    EXPECT_TRUE(tile.LabelEdit()->isVisible());
    QTest::keyClicks(tile.LabelEdit(), label);
    QTest::keyClick(tile.LabelEdit(), Qt::Key_Return);
  };
  scan("SN-0001");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 1; }, BoardsMs)) << Spoken(0);
  scan("SN-0001");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tile.Spoken().contains("Label SN-0001 passed already in lot 2024-117"); }, 5000))
      << Spoken(0);
  EXPECT_EQ(tile.State(), SlotState::AwaitingLabel);
  scan("SN-0002");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 2; }, BoardsMs)) << Spoken(0);
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));

  const auto receipts = Receipts(dir.Path() / "receipts.jsonl");
  ASSERT_EQ(receipts.size(), 2u);
  const char* labels[] = {"SN-0001", "SN-0002"};
  for (std::size_t i = 0; i < receipts.size(); ++i) {
    EXPECT_EQ(receipts[i]["operator"].toString().toStdString(), "Ana Lima");
    EXPECT_EQ(receipts[i]["lot"].toString().toStdString(), "2024-117");
    EXPECT_EQ(receipts[i]["slot"].toString().toStdString(), "A1");
    EXPECT_EQ(receipts[i]["board_id"].toString().toStdString(), labels[i]);
  }
}

// The first Change job of a locked job sets the PIN, typed twice; from then
// on only that PIN opens the job for changes, and the settings keep no PIN.
TEST_F(StationLine, ALockedJobIsChangedOnlyWithTheLineEngineersPin) {
  Open({{"A1", "/dev/ttyUSB0"}}, [](Job& job) { job.locked = true; });
  window->show();
  const auto pinDialog = [&] {
    window->changeButton->click();
    return Awaited<PinDialog>();
  };
  PinDialog* setting = pinDialog();
  ASSERT_TRUE(setting);
  EXPECT_TRUE(setting->again->isVisible()) << "the first PIN is not asked twice";
  EXPECT_FALSE(window->findChild<JobDialog*>()) << "the job opened before its PIN";
  QTest::keyClicks(setting->pin, "4711");
  QTest::keyClicks(setting->again, "4712");
  QTest::keyClick(setting->again, Qt::Key_Return);
  EXPECT_EQ(setting->fault->text().toStdString(), "The two PINs differ: type the same PIN twice");
  QTest::keyClicks(setting->pin, "4711");
  QTest::keyClicks(setting->again, "4711");
  QTest::keyClick(setting->again, Qt::Key_Return);
  JobDialog* edit = Awaited<JobDialog>();
  ASSERT_TRUE(edit);
  edit->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<JobDialog*>(); }, 5000));

  PinDialog* asking = pinDialog();
  ASSERT_TRUE(asking);
  EXPECT_FALSE(asking->again->isVisible());
  QTest::keyClicks(asking->pin, "1234");
  QTest::keyClick(asking->pin, Qt::Key_Return);
  EXPECT_EQ(asking->fault->text().toStdString(), "That is not the line engineer's PIN");
  EXPECT_FALSE(window->findChild<JobDialog*>());
  QTest::keyClicks(asking->pin, "4711");
  QTest::keyClick(asking->pin, Qt::Key_Return);
  ASSERT_TRUE(Awaited<JobDialog>());

  QDirIterator files(QString::fromStdString(Config().string()), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("4711")) << file.fileName().toStdString();
  }
}

}  // namespace
}  // namespace qvr::station
