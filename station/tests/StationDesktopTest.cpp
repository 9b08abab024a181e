// qvr-station on a virtual X screen, as a technician uses it: four fixtures
// played by qvr-sim (a good board left in, one that refuses a record, three
// boards one after another, and one whose port goes away and comes back),
// Start and Stop by their keys, every tile read, the receipts held to what
// the devices saw; then qvr-station --start as a process, stopped by SIGTERM
// while a board is under way. Screenshots of the states are kept in the
// build tree.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "station/OperatorPrompt.h"
#include "station/SlotTile.h"
#include "station/StationWindow.h"
#include "station/tests/JobFiles.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "ui/tests/VirtualDesktop.h"

namespace qvr::station {
namespace {

using namespace std::chrono_literals;
using test::Receipts;
using test::Subprocess;

// The screen every test of this program shares; none when Xvfb or xdotool is missing.
test::VirtualDesktop* Desktop = nullptr;

// Three boards paced at 9600 baud, one after another, take about 16 s.
constexpr int BoardsMs = 60'000;

class StationDesktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop) GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick (scripts/install-deps)";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.Path() / "config").string()));
  }

  std::string Link(const std::string& name) const { return (dir.Path() / name).string(); }

  // A fixture played by qvr-sim on a pseudo-terminal that `name` in the test's
  // folder stands for, on a line paced as a real one: a device that answers
  // at once would make each download a busy exchange that other tests on the
  // machine could hold up past the kernel's 100 ms.
  std::unique_ptr<Subprocess> Fixture(const std::string& name, std::vector<std::string> options) const {
    options.insert(options.begin(), {QVR_SIM_EXECUTABLE, "--link", Link(name), "--baud", "9600"});
    auto sim = std::make_unique<Subprocess>(options, test::Launch{});
    EXPECT_TRUE(sim->ReadLine(10s).starts_with("qvr-sim: device on ")) << name;
    return sim;
  }

  // What the device saw: its log, once it has ended.
  static std::string Ended(Subprocess& sim) {
    sim.Signal(SIGTERM);
    sim.Wait(10s);
    return sim.Err();
  }

  // The X window `window` as it is now, kept as `state` beside the test.
  static void Screenshot(const QString& window, const std::string& state) {
    QApplication::processEvents();
    const std::string file = std::string(QVR_SCREENSHOTS) + "/qvr-station-" + state + ".png";
    EXPECT_TRUE(Desktop->Screenshot(window, file));
    std::cout << "qvr-station, " << state << ": " << file << '\n';
  }

  test::TempDir dir;
  test::JobFolder jobs{dir.Path()};
};

// Waits, the window's events going on, until `holds`.
template <typename Holds>
bool Await(Holds holds, int milliseconds = BoardsMs) {
  return QTest::qWaitFor(holds, milliseconds);
}

TEST_F(StationDesktop, EveryGoodBoardIsProgrammedOnceAndEveryTileTellsItsOwn) {
  auto kept = Fixture("a1", {});
  auto refusing = Fixture("a2", {"--record-reply", "3=15"});
  auto series = Fixture("b1", {"--boards", "3", "--take-out", "3000"});
  auto leaving = Fixture("b2", {"--boards", "2", "--take-out", "6000"});
  const std::vector<JobSlot> slots{
      {"A1", Link("a1")}, {"A2", Link("a2")}, {"B1", Link("b1")}, {"B2", Link("b2")}};
  StationWindow window;
  ASSERT_TRUE(window.OpenJob(jobs.Write("Door controller", slots)));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString id = QString::number(window.winId());
  const auto& tiles = window.Tiles();

  Desktop->Focus(id);
  Desktop->Key("F5");
  // Start asks who runs the line; a badge scanner types the name and Enter.
  OperatorPrompt* prompt = nullptr;
  ASSERT_TRUE(
      Await([&] { return (prompt = window.findChild<OperatorPrompt*>()) && prompt->isVisible(); }, 5000))
      << "F5 did not ask who runs the line";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt));
  Desktop->Focus(QString::number(prompt->winId()));
  Desktop->Type("Ana Lima");
  Desktop->Key("Return");
  ASSERT_TRUE(Await([&] { return window.Running(); }, 5000)) << "F5 did not start the station";
  // A board paced at 9600 baud is in its kernel upload for two seconds.
  QTest::qWait(1500);
  Screenshot(id, "programming");
  ASSERT_TRUE(Await([&] {
    return tiles[0]->Counts().passed == 1 && tiles[1]->Counts().failed == 1 &&
           tiles[3]->Spoken().startsWith("Slot B2 on " + QString::fromStdString(Link("b2")) +
                                         ": Waiting for a board");
  })) << tiles[3]->Spoken().toStdString();
  Screenshot(id, "running");

  // B2's adapter is unplugged while its fixture is empty, and plugged in again.
  const std::string leftLog = Ended(*leaving);
  ASSERT_TRUE(Await([&] { return tiles[3]->Spoken().contains("Port gone"); }, 10'000))
      << tiles[3]->Spoken().toStdString();
  Screenshot(id, "port-gone");
  auto back = Fixture("b2", {});
  ASSERT_TRUE(Await([&] { return tiles[3]->Counts().passed == 2 && tiles[2]->Counts().passed == 3; }))
      << tiles[3]->Spoken().toStdString() << '\n'
      << tiles[2]->Spoken().toStdString();
  // Boards left in their fixtures answer every probe, and are not programmed again.
  QTest::qWait(2500);
  Screenshot(id, "boards-done");

  const std::string a1 = "Slot A1 on " + Link("a1") + ": Take the board out. Last board PASS: Board 1 · ";
  EXPECT_TRUE(tiles[0]->Spoken().startsWith(QString::fromStdString(a1))) << tiles[0]->Spoken().toStdString();
  EXPECT_TRUE(tiles[1]->Spoken().contains(
      "Last board FAIL: Board 1: Programming error. Record 3 (0100-017F) was refused with 15, expected 06"))
      << tiles[1]->Spoken().toStdString();
  EXPECT_TRUE(tiles[2]->Spoken().contains("Last board PASS: Board 3 · ")) << tiles[2]->Spoken().toStdString();
  EXPECT_TRUE(tiles[3]->Spoken().contains("Last board PASS: Board 2 · ")) << tiles[3]->Spoken().toStdString();
  EXPECT_EQ(window.Total().passed, 6);
  EXPECT_EQ(window.Total().failed, 1);

  Desktop->Focus(id);
  Desktop->Key("F6");
  ASSERT_TRUE(Await([&] { return !window.Running(); }, 5000)) << "F6 did not stop the station";
  Screenshot(id, "stopped");

  EXPECT_EQ(test::Occurrences(Ended(*kept), "session good"), 1u);
  const std::string refused = Ended(*refusing);
  EXPECT_EQ(test::Occurrences(refused, "session good"), 0u);
  EXPECT_EQ(test::Occurrences(refused, "refused record 3 with 0x15"), 1u) << refused;
  EXPECT_EQ(test::Occurrences(Ended(*series), "session good"), 3u);
  EXPECT_EQ(test::Occurrences(leftLog, "session good"), 1u);
  EXPECT_EQ(test::Occurrences(Ended(*back), "session good"), 1u);

  std::map<std::string, std::vector<std::string>> results;
  for (const QJsonObject& receipt : Receipts(dir.Path() / "receipts.jsonl")) {
    const std::string port = receipt["port"].toString().toStdString();
    results[port].push_back(std::to_string(receipt["board"].toInt()) + " " +
                            receipt["result"].toString().toStdString());
  }
  EXPECT_EQ(results, (std::map<std::string, std::vector<std::string>>{
                         {Link("a1"), {"1 programmed"}},
                         {Link("a2"), {"1 failed"}},
                         {Link("b1"), {"1 programmed", "2 programmed", "3 programmed"}},
                         {Link("b2"), {"1 programmed", "2 programmed"}}}));
}

TEST_F(StationDesktop, StartedByItsCommandLineAndStoppedBySigtermMidBoard) {
  auto paced = Fixture("a1", {});
  const std::string job = jobs.Write("Bench", {{"A1", Link("a1")}});
  test::Environment environment = Desktop->Environment();
  environment["XDG_CONFIG_HOME"] = (dir.Path() / "config").string();
  environment["XDG_RUNTIME_DIR"] = dir.Path().string();
  Subprocess station({QVR_STATION_EXECUTABLE, "--start", job}, {.environment = environment});
  ASSERT_TRUE(paced->WaitForOutput("kernel", 20s)) << "no board was started: " << station.Err();
  const auto window = Desktop->WaitForWindow("^QVR Station – Bench$", 10s);
  ASSERT_TRUE(window);
  Screenshot(*window, "command-line");
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(10s), 143) << station.Err();
  const auto receipts = Receipts(dir.Path() / "receipts.jsonl");
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0]["result"].toString().toStdString(), "interrupted");
  EXPECT_EQ(receipts[0]["message"].toString().toStdString(), "Interrupted; " + Link("a1") + " closed");
}

}  // namespace
}  // namespace qvr::station

// The window runs in this process on the virtual screen, started before Qt's
// application object so that Qt finds it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<qvr::test::VirtualDesktop> desktop;
  if (qvr::test::MissingTools({"Xvfb", "xdotool", "import"}).empty()) {
    desktop = std::make_unique<qvr::test::VirtualDesktop>();
    for (const auto& [name, value] : desktop->Environment())
      qputenv(name.c_str(), QByteArray::fromStdString(value));
    qunsetenv("WAYLAND_DISPLAY");
    qvr::station::Desktop = desktop.get();
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
