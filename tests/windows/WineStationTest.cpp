// qvr-station.exe under wine on a virtual X screen, started as a bench PC
// starts it (--start JOB): two fixtures on COM1 and COM2 played by qvr-sim,
// three boards each, a job written as a Windows technician writes one (paths
// relative to it with '\' and '/', a port in lower case) that keeps a record
// with serial numbers.
// Every good board is programmed once, and the receipts, the record's rows
// and the numbers the devices hold agree; the screen is kept as a picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

#include "record/Connection.h"
#include "tests/support/TempDir.h"
#include "tests/windows/Wine.h"
#include "ui/tests/VirtualDesktop.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr int Boards = 3;  // through each fixture
// Three boards paced at 9600 baud and two take-outs, under wine.
constexpr auto BoardsTimeout = 180s;
constexpr auto WindowTimeout = 60s;

constexpr char JobText[] = R"({
  "name": "Wine bench",
  "program": "fw\\demo-program.a20",
  "kernel": "fw/Velkor.a20",
  "log": "logs\\receipts.jsonl",
  "record": "line.sqlite",
  "serial": "7FF0,le32",
  "station": "wine-bench",
  "slots": [{"name": "A1", "port": "COM1"}, {"name": "A2", "port": "com2"}]
}
)";

// The slots' ports as the job names them, one in Windows' own way and one in
// lower case, which Windows takes as the same port; receipts and rows keep them so.
const std::vector<std::string> SlotPorts{"COM1", "com2"};

// The path as a Windows program is given it: wine's drive Z: is /.
std::string OnDriveZ(const std::filesystem::path& path) {
  std::string windows = "Z:" + path.string();
  std::ranges::replace(windows, '/', '\\');
  return windows;
}

// A board by its port and its number there ("COM1 2").
using BoardKey = std::string;

// The serial number of each board the receipts name, and their results.
struct Receipts {
  std::map<BoardKey, qint64> serials;
  std::multiset<std::string> results;
};

Receipts ReadReceipts(const std::filesystem::path& log) {
  Receipts receipts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const QJsonObject receipt = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    const BoardKey key =
        receipt["port"].toString().toStdString() + " " + std::to_string(receipt["board"].toInt());
    receipts.serials[key] = receipt["serial"].toInteger();
    receipts.results.insert(receipt["result"].toString().toStdString());
  }
  return receipts;
}

// The serial number of each board the record's rows name, by port and start.
std::map<std::string, std::vector<qint64>> RowSerials(const std::filesystem::path& file) {
  record::Connection connection(
      {.kind = record::Target::Kind::SQLite, .file = QString::fromStdString(file.string())});
  QString error;
  if (!connection.Open(error)) ADD_FAILURE() << error.toStdString();
  QSqlQuery query(connection.Database());
  EXPECT_TRUE(query.exec("SELECT port, serial FROM boards WHERE result = 'ok' ORDER BY started_at"));
  std::map<std::string, std::vector<qint64>> serials;
  while (query.next())
    serials[query.value(0).toString().toStdString()].push_back(query.value(1).toLongLong());
  return serials;
}

class WineStation : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = Wine::Missing()) GTEST_SKIP() << *missing;
    const std::vector<std::string> tools = MissingTools({"Xvfb", "xdotool", "import"});
    if (!tools.empty())
      GTEST_SKIP() << "needs " << testing::PrintToString(tools) << " (scripts/install-deps)";
    for (const char* folder : {"bench/fw", "bench/logs", "elsewhere"})
      std::filesystem::create_directories(dir.Path() / folder);
    for (const char* file : {"demo-program.a20", "Velkor.a20"})
      std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES) / file, dir.Path() / "bench/fw" / file);
    std::ofstream(dir.Path() / "bench/door.qvrjob") << JobText;
  }

  // Fixture `number` on COMn: `Boards` boards one after another on a line
  // paced at 9600 baud, each session's image kept as slotN.image.K.
  std::unique_ptr<Subprocess> Fixture(int number) const {
    const std::string image = (dir.Path() / ("slot" + std::to_string(number) + ".image")).string();
    auto sim = std::make_unique<Subprocess>(
        std::vector<std::string>{QVR_SIM, "--link", Wine::ComLink(number), "--baud", "9600", "--boards",
                                 std::to_string(Boards), "--take-out", "3000", "--image-out", image,
                                 "--number-files"},
        Launch{});
    EXPECT_TRUE(sim->ReadLine(10s).starts_with("qvr-sim: device on ")) << "COM" << number;
    return sim;
  }

  TempDir dir;
};

TEST_F(WineStation, ProgramsEveryGoodBoardOnceOnCom1AndCom2WithItsSerialNumber) {
  VirtualDesktop desktop;
  const Wine& wine = Wine::Prefix(desktop.Environment().at("DISPLAY"));
  std::vector<std::unique_ptr<Subprocess>> fixtures;
  for (int number = 1; number <= Wine::ComPorts; ++number) fixtures.push_back(Fixture(number));

  const std::string job = OnDriveZ(dir.Path() / "bench/door.qvrjob");
  Subprocess station(
      Wine::Command(QVR_WINDOWS_STATION, {"--start", job}),
      {.directory = dir.Path() / "elsewhere", .environment = wine.Env(), .forwardErrors = true});
  const auto window = desktop.WaitForWindow("^QVR Station – Wine bench$", WindowTimeout);
  ASSERT_TRUE(window) << "the station's window did not appear";
  // After its last board, a fixture's board stays in and answers the
  // station's probes: eight of them is two seconds in which the station could
  // have programmed it again.
  for (auto& fixture : fixtures) {
    ASSERT_TRUE(fixture->WaitForErrors("session good", Boards, BoardsTimeout)) << fixture->Err();
    ASSERT_TRUE(fixture->WaitForErrors("probe 8 answered", 1, BoardsTimeout)) << fixture->Err();
  }
  const std::string screenshot = QVR_WINE_STATION_SCREENSHOT;
  EXPECT_TRUE(desktop.Screenshot("root", screenshot));
  std::cout << "the station after its boards: " << screenshot << '\n';

  // Closing a running station asks first; Yes stops every slot and closes it.
  desktop.Focus(*window);
  desktop.Key("alt+F4");
  const auto question = desktop.WaitForWindow("^QVR Station$", WindowTimeout);
  ASSERT_TRUE(question) << "Alt+F4 did not ask whether to stop the station";
  desktop.Focus(*question);
  desktop.Key("Return");
  EXPECT_EQ(station.Wait(WindowTimeout), 0);

  for (auto& fixture : fixtures) {
    fixture->Signal(SIGTERM);
    fixture->Wait(10s);
    EXPECT_EQ(Occurrences(fixture->Err(), "session good"), static_cast<std::size_t>(Boards))
        << fixture->Err();
    EXPECT_EQ(Occurrences(fixture->Err(), "sync answered"), static_cast<std::size_t>(Boards))
        << "no board was started twice: " << fixture->Err();
  }
  const Receipts receipts = ReadReceipts(dir.Path() / "bench/logs/receipts.jsonl");
  const std::vector<std::string> allProgrammed(Wine::ComPorts * Boards, "programmed");
  EXPECT_EQ(receipts.results, std::multiset<std::string>(allProgrammed.begin(), allProgrammed.end()));
  std::set<qint64> numbers;
  std::map<std::string, std::vector<qint64>> byPort;
  for (int number = 1; number <= Wine::ComPorts; ++number) {
    const std::string port = SlotPorts[number - 1];
    for (int board = 1; board <= Boards; ++board) {
      const BoardKey key = port + " " + std::to_string(board);
      ASSERT_TRUE(receipts.serials.contains(key)) << key;
      const qint64 serial = receipts.serials.at(key);
      const auto image = dir.Path() / ("slot" + std::to_string(number) + ".image." + std::to_string(board));
      EXPECT_EQ(HeldSerial(image), serial) << key << ": the device holds the number its receipt names";
      numbers.insert(serial);
      byPort[port].push_back(serial);
    }
  }
  EXPECT_EQ(numbers, (std::set<qint64>{1, 2, 3, 4, 5, 6})) << "each number once";
  EXPECT_EQ(RowSerials(dir.Path() / "bench/line.sqlite"), byPort) << "the record's rows are the receipts'";
  // What the window remembers lives in the user's part of the registry, as Windows programs keep it.
  EXPECT_EQ(wine.RegValue("HKCU\\Software\\qvr-download\\qvr-station\\job", "last"), job);
}

}  // namespace
}  // namespace qvr::test
