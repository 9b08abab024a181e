// The station's window on Qt's offscreen screen: the job it shows, a job or a
// log it cannot use, what can be changed while it runs, the keys, and what it
// remembers.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <set>

#include "job/JobFile.h"
#include "station/OperatorPrompt.h"
#include "station/SlotTile.h"
#include "station/StationSettings.h"
#include "station/StationWindow.h"
#include "station/TileText.h"
#include "station/VerdictLook.h"
#include "station/tests/JobFiles.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRecord.h"

namespace qvr::station {
namespace {

using namespace std::chrono_literals;

std::string ShortSha256(const std::filesystem::path& file) {
  QFile in(QString::fromStdString(file.string()));
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256).toHex().left(8).toStdString();
}

// The texts of every label of `widget`, in one line.
std::string Shown(const QWidget& widget) {
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
  return texts.join(" | ").toStdString();
}

class StationWindowTest : public testing::Test {
 protected:
  StationWindowTest() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.Path() / "config").string()));
    // Qt reads XDG_CONFIG_HOME once a process: each test points the settings at its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir.Path() / "config").string()));
    // The spool of a record out of reach.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir.Path() / "data").string()));
  }

  // A fixture that two boards go through, paced as a real line so that other
  // tests cannot hold up a busy exchange.
  std::unique_ptr<test::Subprocess> TwoBoards(const std::string& link) const {
    auto fixture = std::make_unique<test::Subprocess>(
        std::vector<std::string>{QVR_SIM_EXECUTABLE, "--link", link, "--baud", "9600", "--boards", "2",
                                 "--take-out", "3000"},
        test::Launch{});
    EXPECT_TRUE(fixture->ReadLine(10s).starts_with("qvr-sim: device on "));
    return fixture;
  }

  // A fixture with one board in it, which stays in.
  std::unique_ptr<test::Subprocess> OneBoard(const std::string& link) const {
    auto fixture = std::make_unique<test::Subprocess>(
        std::vector<std::string>{QVR_SIM_EXECUTABLE, "--link", link, "--baud", "9600"}, test::Launch{});
    EXPECT_TRUE(fixture->ReadLine(10s).starts_with("qvr-sim: device on "));
    return fixture;
  }

  // A job of one slot on `link` whose boards take their serial numbers from
  // `record`, or only keep their rows there without a `serialStart`.
  std::string JobWithRecord(const std::string& link, const std::string& record,
                            std::optional<std::int64_t> serialStart) {
    const std::string file = jobs.Write("Door controller", {{"A1", link}});
    std::string error;
    Job job = *ReadJob(file, error);
    job.record = record;
    if (serialStart) {
      job.serial = "7FF0,le32";
      job.serialStart = *serialStart;
    }
    EXPECT_TRUE(WriteJob(job, file, error)) << error;
    return file;
  }

  std::string Text(const char* name) const {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label->text().startsWith(name)) return label->text().toStdString();
    }
    return "";
  }

  // Types `name` into the question Start asks, as a badge scanner does, and Enter.
  void AnswerOperator(const char* name) const {
    OperatorPrompt* prompt = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (prompt = window->findChild<OperatorPrompt*>()) != nullptr; }, 2000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
    EXPECT_FALSE(window->Running()) << "started before the operator was known";
    QTest::keyClicks(prompt->name, name);
    QTest::keyClick(prompt->name, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the window is not back in front";
  }

  test::TempDir dir;
  test::JobFolder jobs{dir.Path()};
  std::unique_ptr<StationWindow> window = std::make_unique<StationWindow>();
};

TEST_F(StationWindowTest, ShowsTheJobsNameItsFilesAndATilePerSlot) {
  const std::vector<JobSlot> slots{{"A1", "/dev/ttyUSB0"},
                                   {"A2", "/dev/ttyUSB1"},
                                   {"B1", "usb:FT5XK2QA"},
                                   {"B2", "rfc2217://bench-box:7001"}};
  ASSERT_TRUE(window->OpenJob(jobs.Write("Door controller", slots)));
  EXPECT_EQ(window->windowTitle().toStdString(), "QVR Station – Door controller");
  EXPECT_EQ(Text("Program:"),
            "Program: demo-program.a20 · SHA-256 " + ShortSha256(dir.Path() / "demo-program.a20"));
  EXPECT_EQ(Text("Kernel:"), "Kernel: Velkor.a20 · SHA-256 " + ShortSha256(dir.Path() / "Velkor.a20"));
  ASSERT_EQ(window->Tiles().size(), slots.size());
  EXPECT_EQ(window->Tiles()[2]->Spoken().toStdString(),
            "Slot B1 on usb:FT5XK2QA: Stopped. 0 passed, 0 failed.");
  EXPECT_TRUE(window->startButton->isEnabled());
  EXPECT_FALSE(window->stopButton->isEnabled());
  EXPECT_FALSE(window->banner->isVisibleTo(window.get()));
}

TEST_F(StationWindowTest, AJobThatCannotBeOpenedIsSaidAndNothingCanStart) {
  const std::string file = jobs.Write("Door controller", {{"A1", "ttyUSB0"}});
  std::string error;
  ASSERT_FALSE(ReadJob(file, error));
  EXPECT_FALSE(window->OpenJob(file));
  EXPECT_EQ(window->banner->text().toStdString(), error);
  EXPECT_TRUE(window->banner->isVisibleTo(window.get()));
  EXPECT_TRUE(window->Tiles().empty());
  EXPECT_FALSE(window->startButton->isEnabled());
  EXPECT_EQ(window->windowTitle().toStdString(), "QVR Station");
  EXPECT_EQ(window->changeButton->text().toStdString(), "&New job…");
}

// A password in the job's record URL: the job does not open, and the
// password is shown nowhere.
TEST_F(StationWindowTest, AJobWhoseRecordCarriesAPasswordDoesNotOpenAndShowsItNowhere) {
  EXPECT_FALSE(
      window->OpenJob(JobWithRecord("/dev/ttyUSB0", "postgres://qvr:hunter2@db/line", std::nullopt)));
  EXPECT_NE(window->banner->text().indexOf("password"), -1) << window->banner->text().toStdString();
  EXPECT_EQ(Shown(*window).find("hunter2"), std::string::npos) << Shown(*window);
  EXPECT_EQ(window->windowTitle().indexOf("hunter2"), -1);
  EXPECT_TRUE(window->Tiles().empty());
  EXPECT_FALSE(window->startButton->isEnabled());
}

TEST_F(StationWindowTest, ALogThatCannotBeOpenedKeepsTheStationStill) {
  ASSERT_TRUE(
      window->OpenJob(jobs.Write("Door controller", {{"A1", "/dev/ttyUSB0"}}, "none/receipts.jsonl")));
  window->StartStation();
  EXPECT_FALSE(window->Running());
  EXPECT_EQ(
      window->banner->text().toStdString(),
      "Cannot open the log " + (dir.Path() / "none/receipts.jsonl").string() + ": No such file or directory");
}

// Ports that are not there: the slots wait for them, and the station runs.
TEST_F(StationWindowTest, KeysStartAndStopAndNothingOfTheJobChangesMeanwhile) {
  const std::string gone = (dir.Path() / "unplugged").string();
  ASSERT_TRUE(
      window->OpenJob(jobs.Write("Door controller", {{"A1", gone}, {"A2", "usb:QVR-NOT-PLUGGED-IN"}})));
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // A button's key clicks it a moment later, as the button shows itself
  // pressed; Start asks who runs the line first.
  QTest::keyClick(window.get(), Qt::Key_F5);
  AnswerOperator("Ana Lima");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Running(); }, 2000));
  EXPECT_EQ(window->Operator(), "Ana Lima");
  for (QPushButton* button : {window->startButton, window->openButton, window->changeButton})
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  EXPECT_TRUE(window->stopButton->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return window->Tiles()[1]->Spoken().contains(
            "Port gone; waiting for it to come back (usb:QVR-NOT-PLUGGED-IN: no USB serial");
      },
      5000))
      << window->Tiles()[1]->Spoken().toStdString();
  EXPECT_TRUE(window->Tiles()[0]->Spoken().contains(QString::fromStdString("come back (" + gone)))
      << window->Tiles()[0]->Spoken().toStdString();

  QTest::keyClick(window.get(), Qt::Key_F6);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  for (QPushButton* button : {window->startButton, window->openButton, window->changeButton})
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
  EXPECT_EQ(window->Tiles()[0]->Spoken().toStdString(),
            "Slot A1 on " + gone + ": Stopped. 0 passed, 0 failed.");

  QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
  AnswerOperator("Ben Ode");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Running(); }, 2000)) << "Alt+S did not start";
  QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000)) << "Alt+T did not stop";
}

// The board is programmed, but a board without its receipt is not done.
TEST_F(StationWindowTest, AReceiptThatCannotBeWrittenStopsTheStationAndSaysWhy) {
  test::SimulatedDevice slow(sim::SimOptions{.replyDelayMs = 2});
  ASSERT_TRUE(window->OpenJob(jobs.Write("Door controller", {{"A1", slow.Path()}})));
  window->StartStation();
  ASSERT_TRUE(window->Running());
  const std::filesystem::path log = dir.Path() / "receipts.jsonl";
  std::filesystem::remove(log);
  std::filesystem::create_directory(log);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 30'000));
  EXPECT_TRUE(slow.Finish().Ok());
  EXPECT_EQ(window->banner->text().toStdString(),
            "Cannot write the receipt to the log " + log.string() +
                ": Is a directory. No board is programmed without its receipt: the station stops once the "
                "boards being programmed are done. Free the log's disk or fix its folder, then press Start.");
  EXPECT_EQ(window->Total().passed, 1);
}

// Stop and Start again: a slot numbers its boards on, and a board it has
// programmed that is still in its fixture is not programmed again.
TEST_F(StationWindowTest, StartedAgainOrWithItsJobOpenedAgainASlotGoesOnWhereItWas) {
  const std::string link = (dir.Path() / "a1").string();
  const auto fixture = TwoBoards(link);
  const std::string file = jobs.Write("Door controller", {{"A1", link}});
  ASSERT_TRUE(window->OpenJob(file));
  const SlotTile& tile = *window->Tiles().front();
  const auto startAgain = [&] {
    window->StopStation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
    window->StartStation();
  };
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tile.Counts().passed == 1 && tile.Spoken().contains(": Waiting for a board."); }, 30'000))
      << tile.Spoken().toStdString();
  startAgain();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tile.Counts().passed == 2 && tile.Spoken().contains(": Take the board out."); }, 30'000))
      << tile.Spoken().toStdString();
  EXPECT_TRUE(tile.Spoken().contains("Last board PASS: Board 2 · ")) << tile.Spoken().toStdString();
  startAgain();
  QTest::qWait(2000);
  EXPECT_EQ(tile.Counts().passed, 2);
  EXPECT_TRUE(tile.Spoken().contains(": Take the board out.")) << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  // The job opened again, as "Change job" does: the board is still in.
  ASSERT_TRUE(window->OpenJob(file));
  window->StartStation();
  QTest::qWait(2000);
  const SlotTile& reopened = *window->Tiles().front();
  EXPECT_EQ(reopened.Counts().passed, 0);
  EXPECT_TRUE(reopened.Spoken().contains(": Take the board out.")) << reopened.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  fixture->Signal(SIGTERM);
  fixture->Wait(10s);
  EXPECT_EQ(test::Occurrences(fixture->Err(), "session good"), 2u) << fixture->Err();
}

// Once the board in a fixture may have been swapped (the station stopped and
// started again, the port gone, the job opened again), the last board's PASS
// is no longer shown as the board's: not its word, not its colour.
TEST_F(StationWindowTest, AVerdictBelongsToItsBoardAndNotToTheNextInItsFixture) {
  const std::string link = (dir.Path() / "a1").string();
  auto fixture = OneBoard(link);
  const std::string file = jobs.Write("Door controller", {{"A1", link}});
  ASSERT_TRUE(window->OpenJob(file));
  const auto tile = [&] { return window->Tiles().front(); };
  const QColor passed(LookOf(Verdict::Pass).background);
  const auto showsPass = [&] {
    return Shown(*tile()).find("PASS") != std::string::npos ||
           tile()->palette().color(QPalette::Window) == passed;
  };
  const auto stop = [&] {
    window->StopStation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  };
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tile()->Counts().passed == 1 && tile()->Spoken().contains(": Take the board out."); },
      30'000))
      << tile()->Spoken().toStdString();
  EXPECT_TRUE(showsPass()) << Shown(*tile());

  stop();
  EXPECT_FALSE(showsPass()) << "stopped: " << Shown(*tile());
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile()->Spoken().contains(": Take the board out."); }, 5000))
      << tile()->Spoken().toStdString();
  EXPECT_FALSE(showsPass()) << "started again: " << Shown(*tile());
  EXPECT_TRUE(tile()->Spoken().contains("Previous board passed · Board 1")) << tile()->Spoken().toStdString();

  fixture->Signal(SIGTERM);
  fixture->Wait(10s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile()->Spoken().contains(": Port gone"); }, 10'000))
      << tile()->Spoken().toStdString();
  EXPECT_FALSE(showsPass()) << "port gone: " << Shown(*tile());
  EXPECT_NE(tile()->palette().color(QPalette::Window), QColor(LookOf(Verdict::Fail).background));

  // Back with a board in: the one before, or another; it is not programmed
  // again, nor shown to have passed.
  fixture = OneBoard(link);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile()->Spoken().contains(": Take the board out."); }, 10'000))
      << tile()->Spoken().toStdString();
  EXPECT_FALSE(showsPass()) << "port back: " << Shown(*tile());
  stop();
  ASSERT_TRUE(window->OpenJob(file));
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile()->Spoken().contains(": Take the board out."); }, 5000))
      << tile()->Spoken().toStdString();
  EXPECT_FALSE(showsPass()) << "job opened again: " << Shown(*tile());
  stop();
}

// The job's record gives each board its serial number, as qvr-program --record --serial does.
TEST_F(StationWindowTest, AJobWithARecordGivesEachBoardItsSerialNumber) {
  const std::string link = (dir.Path() / "a1").string();
  const auto fixture = TwoBoards(link);
  ASSERT_TRUE(window->OpenJob(JobWithRecord(link, (dir.Path() / "line.sqlite").string(), 1000)))
      << window->banner->text().toStdString();
  window->StartStation();
  ASSERT_TRUE(window->Running()) << window->banner->text().toStdString();
  const SlotTile& tile = *window->Tiles().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 2; }, 30'000))
      << tile.Spoken().toStdString();
  EXPECT_TRUE(tile.Spoken().contains("Last board PASS: Board 2 · serial 1001 · "))
      << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  std::ifstream log(dir.Path() / "receipts.jsonl");
  std::vector<std::string> serials;
  for (std::string line; std::getline(log, line);)
    serials.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line))["serial"]
                          .toVariant()
                          .toString()
                          .toStdString());
  EXPECT_EQ(serials, (std::vector<std::string>{"1000", "1001"}));
}

// Stopped during a download and started again, the board still in its
// fixture is programmed again with the number it had; only a board that has
// left the fixture spends its number.
TEST_F(StationWindowTest, ABoardStoppedDuringItsDownloadKeepsItsNumberWhenProgrammedAgain) {
  const std::string link = (dir.Path() / "a1").string();
  test::Subprocess fixture({QVR_SIM_EXECUTABLE, "--link", link, "--baud", "9600", "--boards", "2",
                            "--take-out", "3000", "--idle-reset", "1000"},
                           test::Launch{});
  ASSERT_TRUE(fixture.ReadLine(10s).starts_with("qvr-sim: device on "));
  ASSERT_TRUE(window->OpenJob(JobWithRecord(link, (dir.Path() / "line.sqlite").string(), 1000)))
      << window->banner->text().toStdString();
  const SlotTile& tile = *window->Tiles().front();
  window->StartStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Spoken().contains(" %"); }, 30'000))
      << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  window->StartStation();
  // The receipts: serial number and exit status, board by board.
  const auto receipts = [&] {
    std::vector<std::pair<std::string, int>> boards;
    std::ifstream log(dir.Path() / "receipts.jsonl");
    for (std::string line; std::getline(log, line);) {
      const QJsonDocument receipt = QJsonDocument::fromJson(QByteArray::fromStdString(line));
      boards.emplace_back(receipt["serial"].toVariant().toString().toStdString(), receipt["exit"].toInt());
    }
    return boards;
  };
  // Which board the stop cut short depends on the line's pace: the one after it is the one to look at,
  // whether it passes or, unreset, fails.
  const auto interrupted = [&] {
    const auto boards = receipts();
    for (std::size_t board = 0; board + 1 < boards.size(); ++board) {
      if (boards[board].second == 130) return std::optional<std::size_t>(board);
    }
    return std::optional<std::size_t>();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted().has_value(); }, 60'000))
      << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
  const auto boards = receipts();
  const std::size_t cut = *interrupted();
  EXPECT_EQ(boards[cut + 1].first, boards[cut].first)
      << "the board tried again in its fixture keeps its number " << boards[cut].first << ", got "
      << boards[cut + 1].first;
  std::set<std::string> programmed;
  std::size_t good = 0;
  for (const auto& [serial, exit] : boards) {
    if (exit != 0) continue;
    programmed.insert(serial);
    ++good;
  }
  EXPECT_EQ(programmed.size(), good) << "no number is programmed twice";
}

// The record's server stops between two boards: the window says that the
// next board waits for its number, and goes on once the server is back.
TEST_F(StationWindowTest, ARecordThatGoesAwayIsSaidAndTheNextBoardWaitsForIt) {
  if (const std::string missing = test::TestRecord::Missing(test::RecordKind::PostgreSQL); !missing.empty())
    GTEST_SKIP() << missing;
  test::TestRecord record(test::RecordKind::PostgreSQL);
  const std::string link = (dir.Path() / "a1").string();
  const auto fixture = TwoBoards(link);
  ASSERT_TRUE(window->OpenJob(JobWithRecord(link, record.Target(), 1)))
      << window->banner->text().toStdString();
  window->StartStation();
  ASSERT_TRUE(window->Running()) << window->banner->text().toStdString();
  const SlotTile& tile = *window->Tiles().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 1; }, 30'000))
      << tile.Spoken().toStdString();
  record.Server()->Stop();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !window->banner->isHidden() && window->banner->text().contains("No serial number"); },
      15'000))
      << window->banner->text().toStdString();
  EXPECT_TRUE(window->banner->text().startsWith(QString::fromStdString(link + ": ")))
      << window->banner->text().toStdString();
  record.Server()->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 2; }, 30'000))
      << tile.Spoken().toStdString();
  EXPECT_TRUE(window->banner->isHidden()) << window->banner->text().toStdString();
  EXPECT_TRUE(tile.Spoken().contains("serial 2")) << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
}

// What the record says as the station starts is on the red line, as what it
// says of a board is: the receipts going to the spool while the record
// cannot be made, and the spool written into it once it can.
TEST_F(StationWindowTest, WhatTheRecordSaysAsTheStationStartsIsSaid) {
  const std::filesystem::path folder = dir.Path() / "records";
  const std::string target = (folder / "line.sqlite").string();
  const std::string spool = (dir.Path() / "data/qvr-download/spool/").string();
  const std::string link = (dir.Path() / "a1").string();
  const auto fixture = TwoBoards(link);
  ASSERT_TRUE(window->OpenJob(JobWithRecord(link, target, std::nullopt)))
      << window->banner->text().toStdString();
  window->StartStation();
  ASSERT_TRUE(window->Running()) << window->banner->text().toStdString();
  const auto said = [&](const std::string& text) {
    return QTest::qWaitFor(
        [&] {
          return !window->banner->isHidden() && window->banner->text().contains(QString::fromStdString(text));
        },
        30'000);
  };
  ASSERT_TRUE(said(". The receipts are kept in " + spool)) << window->banner->text().toStdString();
  EXPECT_TRUE(window->banner->text().startsWith(QString::fromStdString("Cannot reach the record " + target)))
      << window->banner->text().toStdString();
  const SlotTile& tile = *window->Tiles().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 1; }, 30'000))
      << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));

  std::filesystem::create_directory(folder);
  window->StartStation();
  ASSERT_TRUE(window->Running()) << window->banner->text().toStdString();
  EXPECT_TRUE(said("Wrote 1 spooled receipts from " + spool)) << window->banner->text().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
}

// The record's server stops between two boards: until it answers again, the
// slot's tile says that it waits for the record, and shows no verdict.
TEST_F(StationWindowTest, ASlotWaitingForTheRecordSaysSoOnItsTile) {
  if (const std::string missing = test::TestRecord::Missing(test::RecordKind::PostgreSQL); !missing.empty())
    GTEST_SKIP() << missing;
  test::TestRecord record(test::RecordKind::PostgreSQL);
  const std::string link = (dir.Path() / "a1").string();
  const auto fixture = TwoBoards(link);
  ASSERT_TRUE(window->OpenJob(JobWithRecord(link, record.Target(), 1)))
      << window->banner->text().toStdString();
  window->StartStation();
  ASSERT_TRUE(window->Running()) << window->banner->text().toStdString();
  const SlotTile& tile = *window->Tiles().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 1; }, 30'000))
      << tile.Spoken().toStdString();
  record.Server()->Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Spoken().contains(": Waiting for the record."); }, 30'000))
      << tile.Spoken().toStdString();
  EXPECT_NE(Shown(tile).find(WaitingForRecordWord), std::string::npos) << Shown(tile);
  EXPECT_EQ(Shown(tile).find("PASS"), std::string::npos) << Shown(tile);
  record.Server()->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile.Counts().passed == 2; }, 30'000))
      << tile.Spoken().toStdString();
  EXPECT_FALSE(tile.Spoken().contains("Waiting for the record")) << tile.Spoken().toStdString();
  window->StopStation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
}

// Waiting for the record is no verdict: it has a word, colours and an icon of
// its own, and the last board's verdict comes back once the slot goes on.
TEST(SlotTile, WaitingForTheRecordHasALookOfItsOwn) {
  SlotTile tile({"A1", "/dev/ttyUSB0"}, nullptr);
  const auto shown = [&] { return Shown(tile); };
  const auto background = [&] { return tile.palette().color(QPalette::Window); };
  tile.ShowBoard({.port = "/dev/ttyUSB0", .board = 1, .seconds = 7});
  tile.ShowActivity({.state = SlotState::AwaitingRemoval});
  const QColor passed = background();
  tile.ShowActivity({.state = SlotState::WaitingForRecord});
  EXPECT_EQ(shown().find("PASS"), std::string::npos) << shown();
  EXPECT_NE(shown().find(std::string(WaitingForRecordWord) + " | " + WaitingForRecordText), std::string::npos)
      << shown();
  EXPECT_NE(background(), passed);
  EXPECT_NE(background(), QColor(LookOf(Verdict::Fail).background));
  EXPECT_EQ(background(), QColor(WaitingForRecordLook().background));
  EXPECT_TRUE(tile.Spoken().startsWith("Slot A1 on /dev/ttyUSB0: Waiting for the record."))
      << tile.Spoken().toStdString();
  tile.ShowActivity({.state = SlotState::WaitingForBoard});
  EXPECT_NE(shown().find("PASS"), std::string::npos) << shown();
  EXPECT_EQ(background(), passed);
}

// A PASS over a board being programmed could have it taken out too soon.
TEST(SlotTile, ShowsTheLastVerdictOnlyWhileNoBoardIsProgrammed) {
  SlotTile tile({"A1", "/dev/ttyUSB0"}, nullptr);
  const auto shown = [&] {
    QStringList texts;
    for (const QLabel* label : tile.findChildren<QLabel*>()) texts << label->text();
    return texts.join(" | ").toStdString();
  };
  tile.ShowBoard({.port = "/dev/ttyUSB0", .board = 1, .seconds = 7});
  tile.ShowActivity({.state = SlotState::AwaitingRemoval});
  EXPECT_NE(shown().find("PASS"), std::string::npos) << shown();
  tile.ShowActivity({.state = SlotState::Programming, .phase = Phase::Kernel, .percent = 40, .seconds = 1});
  EXPECT_EQ(shown().find("PASS"), std::string::npos) << shown();
  EXPECT_TRUE(tile.Spoken().contains("Last board PASS")) << tile.Spoken().toStdString();
  tile.ShowActivity({.state = SlotState::WaitingForBoard});
  EXPECT_NE(shown().find("PASS"), std::string::npos) << shown();
}

// F11 fills the screen with the tiles, and gives the window back as it was.
TEST_F(StationWindowTest, F11FillsTheScreenAndGivesTheWindowBack) {
  ASSERT_TRUE(window->OpenJob(jobs.Write("Door controller", {{"A1", "/dev/ttyUSB0"}})));
  window->showMaximized();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F11);
  EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  QTest::keyClick(window.get(), Qt::Key_F11);
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized) << "not maximised as before";
}

TEST_F(StationWindowTest, RemembersItsSizeAndTheLastJob) {
  const std::string file = jobs.Write("Door controller", {{"A1", "/dev/ttyUSB0"}});
  ASSERT_TRUE(window->OpenJob(file));
  window->show();
  window->resize(900, 650);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(900, 650); }, 2000));
  window->close();
  window = std::make_unique<StationWindow>();
  EXPECT_EQ(LastJob(), file);
  EXPECT_EQ(window->size(), QSize(900, 650));
}

}  // namespace
}  // namespace qvr::station
