// qvr-program --job on a production line: a lot that stops at its quantity
// and counts on from the job's log, a fixture whose boards keep failing
// stopped while the other goes on, the operator, the lot and the slot in
// every receipt and row, and a job that scans labels, which belongs to
// qvr-station. The fixtures are qvr-sim processes on pseudo-terminals.
#include <signal.h>

#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::JsonLines;
using test::ProgramProcess;
using test::Subprocess;
using test::Text;

class JobLine : public ProgramProcess {
 protected:
  // A fixture that `boards` boards go through one after another.
  Subprocess& StartFixture(int boards, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--boards", std::to_string(boards), "--take-out", "1500"});
    fixtures.push_back(std::make_unique<Subprocess>(DeviceArgv(options, "image.bin"),
                                                    test::Launch{.directory = dir.Path()}));
    return *fixtures.back();
  }

  // A job of `slots` (name, port) with the line's keys `keys` ("\"lot\": \"L1\", ").
  void WriteJob(const std::vector<std::pair<std::string, std::string>>& slots,
                const std::string& keys) const {
    std::string list;
    for (const auto& [name, port] : slots)
      list +=
          std::string(list.empty() ? "" : ", ") + R"({"name": ")" + name + R"(", "port": ")" + port + R"("})";
    dir.Write("door.qvrjob",
              R"({"name": "Door controller", "program": "demo-program.a20", "kernel": "Velkor.a20",
                                 "log": "receipts.jsonl", )" +
                  keys + R"("slots": [)" + list + "]}");
  }

  std::vector<QJsonObject> Receipts() const {
    std::ifstream log(dir.Path() / "receipts.jsonl");
    return JsonLines({std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()});
  }

  static std::size_t Sessions(Subprocess& fixture) {
    fixture.Signal(SIGTERM);
    fixture.Wait(10s);
    return test::Occurrences(fixture.Err(), "session good");
  }

  std::vector<std::unique_ptr<Subprocess>> fixtures;
};

// Two good boards make the lot of two: the third, in the fixture already, is
// not started. A second run finds the lot complete in the log; a larger
// quantity takes one board more.
TEST_F(JobLine, ALotStopsAtItsQuantityAndCountsOnFromTheLog) {
  Subprocess& fixture = StartFixture(3);
  const std::string port = PortOf(fixture);
  ASSERT_FALSE(port.empty()) << fixture.Err();
  WriteJob({{"A1", port}}, R"("lot": "2024-117", "quantity": 2, )");
  Subprocess first = StartProgram({"--job", "door.qvrjob", "--repeat", "--yes"});
  EXPECT_EQ(first.Wait(60s), 0) << first.Err();
  EXPECT_NE(
      first.Out().find(
          "Lot 2024-117: 2 of 2 good boards: the lot is complete; no more boards are started on " + port),
      std::string::npos)
      << first.Out();
  EXPECT_EQ(Receipts().size(), 2u);

  Subprocess again = StartProgram({"--job", "door.qvrjob", "--repeat", "--yes", "--json"});
  EXPECT_EQ(again.Wait(30s), 0) << again.Err();
  EXPECT_NE(again.Out().find("Lot 2024-117: 2 of 2 good boards: the lot is complete; nothing is programmed"),
            std::string::npos)
      << again.Out();
  EXPECT_EQ(Receipts().size(), 2u);

  WriteJob({{"A1", port}}, R"("lot": "2024-117", "quantity": 3, )");
  Subprocess more = StartProgram({"--job", "door.qvrjob", "--repeat", "--yes"});
  EXPECT_EQ(more.Wait(60s), 0) << more.Err();
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 3u);
  for (const QJsonObject& receipt : receipts) EXPECT_EQ(Text(receipt, "lot"), "2024-117");
  EXPECT_EQ(Sessions(fixture), 3u);
}

// A1's boards are refused at their third record: after two in a row A1
// stops and says why; A2 programs its three boards meanwhile.
TEST_F(JobLine, AFixtureWhoseBoardsKeepFailingStopsAndTheOtherGoesOn) {
  Subprocess& failing = StartFixture(3, {"--record-reply", "3=15"});
  Subprocess& good = StartFixture(3);
  const std::string failingPort = PortOf(failing);
  const std::string goodPort = PortOf(good);
  ASSERT_FALSE(failingPort.empty() || goodPort.empty());
  WriteJob({{"A1", failingPort}, {"A2", goodPort}}, R"("alarm_after": 2, )");
  Subprocess program = StartProgram({"--job", "door.qvrjob", "--repeat", "--count", "3", "--yes"});
  EXPECT_EQ(program.Wait(90s), 14) << program.Err();
  EXPECT_NE(
      program.Err().find(failingPort +
                         ": Check fixture A1: 2 boards in a row failed in Program records; no more boards "
                         "are programmed on it"),
      std::string::npos)
      << program.Err();
  std::map<std::string, std::vector<std::string>> results;
  for (const QJsonObject& receipt : Receipts())
    results[Text(receipt, "slot")].push_back(Text(receipt, "result"));
  EXPECT_EQ(results, (std::map<std::string, std::vector<std::string>>{
                         {"A1", {"failed", "failed"}}, {"A2", {"programmed", "programmed", "programmed"}}}));
  failing.Signal(SIGTERM);
  failing.Wait(10s);
  EXPECT_EQ(test::Occurrences(failing.Err(), "refused record 3"), 2u) << failing.Err();
  EXPECT_EQ(Sessions(good), 3u);
}

// Who ran the line, the lot and the slot go into the receipt and the
// record's row alike; without a job, --operator alone.
TEST_F(JobLine, TheOperatorTheLotAndTheSlotGoIntoEveryReceiptAndRow) {
  Subprocess& fixture = StartFixture(1);
  const std::string port = PortOf(fixture);
  ASSERT_FALSE(port.empty());
  WriteJob({{"B2", port}}, R"("lot": "2024-117", "record": "line.sqlite", )");
  Subprocess program = StartProgram({"--job", "door.qvrjob", "--operator", "Ana Lima", "--yes"});
  ASSERT_EQ(program.Wait(60s), 0) << program.Err();
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Text(receipts[0], "operator"), "Ana Lima");
  EXPECT_EQ(Text(receipts[0], "lot"), "2024-117");
  EXPECT_EQ(Text(receipts[0], "slot"), "B2");
  EXPECT_TRUE(receipts[0].value("board_id").isNull());
  Subprocess report = StartProgram({"--report", "line.sqlite", "--report-csv", "boards.csv"});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  std::ifstream csv(dir.Path() / "boards.csv");
  std::string header;
  std::string row;
  std::getline(csv, header);
  std::getline(csv, row);
  EXPECT_NE(row.find(",Ana Lima,2024-117,B2," + port + ","), std::string::npos) << header << '\n' << row;

  Subprocess& alone = StartFixture(1);
  const std::string alonePort = PortOf(alone);
  Subprocess plain = StartProgram(
      {"--port", alonePort, "--operator", "Ben Ode", "--log", "receipts.jsonl", "--yes", test::DemoProgram});
  ASSERT_EQ(plain.Wait(60s), 0) << plain.Err();
  const QJsonObject last = Receipts().back();
  EXPECT_EQ(Text(last, "operator"), "Ben Ode");
  EXPECT_TRUE(last.value("lot").isNull());
  EXPECT_TRUE(last.value("slot").isNull());
}

TEST_F(JobLine, AJobThatScansLabelsIsLeftToTheStation) {
  WriteJob({{"A1", "/dev/ttyUSB0"}}, R"("scan": true, )");
  Subprocess program = StartProgram({"--job", "door.qvrjob", "--yes"});
  EXPECT_EQ(program.Wait(30s), 64) << program.Err();
  EXPECT_EQ(program.Err(),
            "qvr-program: door.qvrjob: \"scan\" asks for each board's label before it starts: run "
            "this job in qvr-station\n");
}

}  // namespace
}  // namespace qvr
