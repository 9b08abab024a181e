// qvr-program on a production line: several stations at once numbering
// boards from one record, an SQLite file or a throwaway PostgreSQL cluster;
// the record going away mid-run; hostile names; a series that runs out; and
// the report. The devices are qvr-sim processes on pseudo-terminals, each
// keeping the image of every board it received.
#include <signal.h>

#include <QJsonArray>
#include <QSqlQuery>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "record/Connection.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestRecord.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::DemoProgram;
using test::JsonLines;
using test::ProgramProcess;
using test::RecordKind;
using test::Subprocess;
using test::Text;

constexpr std::size_t SerialAddress = 0x7FF0;

// One row of `boards`, as the test reads it back.
struct Board {
  qint64 serial;
  std::string station;
  std::string port;
  std::string result;
  std::string programFile;
};

class Line : public ProgramProcess {
 protected:
  // A GTEST_SKIP here returns only from this helper, so `record` stays null and every caller must
  // test it and return itself. A non-empty `missing` means this kind of database cannot be made on
  // this machine.
  void UseRecord(RecordKind kind) {
    if (const std::string missing = test::TestRecord::Missing(kind); !missing.empty())
      GTEST_SKIP() << missing;
    record = std::make_unique<test::TestRecord>(kind);
  }

  // A device that serves one board after another and keeps each board's image: NAME.bin.1, NAME.bin.2, ...
  Subprocess& StartBoards(const std::string& name, std::vector<std::string> options = {}) {
    // These two flags go after the caller's options. The vector comes by value, so the caller's
    // list is left unchanged.
    options.insert(options.end(), {"--quiet", "--number-files"});
    // Each Subprocess sits behind a unique_ptr, so the reference returned stays valid when a later
    // push_back moves the vector's storage.
    devices.push_back(std::make_unique<Subprocess>(DeviceArgv(options, name + ".bin"),
                                                   test::Launch{.directory = dir.Path()}));
    return *devices.back();
  }

  // Needs UseRecord to have set `record`; the run gets the record's password through its
  // environment.
  Subprocess Program(const std::vector<std::string>& arguments) const {
    return StartProgram(arguments, record->WithPassword());
  }

  // Every run of a test shares one spool folder under the test directory, so receipts one run
  // leaves there can be found by the next.
  std::vector<std::string> Recorded(std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(),
                     {"--record", record->Target(), "--spool", (dir.Path() / "spool").string()});
    return arguments;
  }

  // Opens a connection of its own to the record's target and reads every row back; a NULL serial
  // becomes -1, as for a board that got no number.
  std::vector<Board> Boards() const {
    QString error;
    record::Connection connection(*record::ParseTarget(QString::fromStdString(record->Target()), error));
    EXPECT_TRUE(connection.Open(error)) << error.toStdString();
    std::vector<Board> boards;
    {
      QSqlQuery query(connection.Database());
      EXPECT_TRUE(
          query.exec("SELECT serial, station, port, result, program_file FROM boards ORDER BY serial"));
      while (query.next()) {
        boards.push_back({query.value(0).isNull() ? -1 : query.value(0).toLongLong(),
                          query.value(1).toString().toStdString(), query.value(2).toString().toStdString(),
                          query.value(3).toString().toStdString(), query.value(4).toString().toStdString()});
      }
    }
    // Without a number first: SQLite and PostgreSQL order NULL differently.
    std::sort(boards.begin(), boards.end(),
              [](const Board& a, const Board& b) { return a.serial < b.serial; });
    // Rows come back in ascending serial order; a -1 row, a board that got no number, comes first.
    // For example, serials {9, -1} come back as {-1, 9}.
    return boards;
  }

  // The number in the image a device received, read little-endian at the address.
  static qint64 NumberIn(const std::vector<std::uint8_t>& image) {
    // Builds the number from byte 3 down to byte 0. Bytes 03 00 00 00 at 0x7FF0..0x7FF3 give
    // ((0*256+0)*256+0)*256+3 = 3. `at` throws if the image is shorter than the address plus four.
    qint64 number = 0;
    for (int i = 3; i >= 0; --i)
      number = number * 256 + image.at(SerialAddress + static_cast<std::size_t>(i));
    return number;
  }

  // A device writes a board's image once its session has ended: on a paced
  // line, after the host has already gone on.
  std::vector<std::uint8_t> AwaitImage(const std::string& file) const {
    // Polls every 50 ms for up to 10 s. At the deadline it returns whatever is there, possibly
    // short or empty, and leaves the size check to the caller.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      std::vector<std::uint8_t> image = Received(file);
      // A file still being written is shorter than ImageSize, so the loop keeps waiting for it.
      if (image.size() == ImageSize || std::chrono::steady_clock::now() >= deadline) return image;
      std::this_thread::sleep_for(50ms);
    }
  }

  // Every board `name` received holds the program and its own number, and nothing else.
  std::set<qint64> NumbersOf(const std::string& name, int boards) const {
    // The device numbers the files it keeps from 1, so board k is NAME.bin.k.
    std::set<qint64> numbers;
    for (int board = 1; board <= boards; ++board) {
      std::vector<std::uint8_t> image = AwaitImage(name + ".bin." + std::to_string(board));
      if (image.size() != ImageSize) {
        ADD_FAILURE() << name << " board " << board << " left no image";
        continue;
      }
      numbers.insert(NumberIn(image));
      // Overwriting the four number bytes with 0xFF makes the comparison cover everything but the
      // number. For that to pass, Expected() must hold 0xFF at those addresses.
      std::fill_n(image.begin() + SerialAddress, 4, 0xFF);
      EXPECT_EQ(image, Expected()) << name << " board " << board;
    }
    return numbers;
  }

  // Stays null until UseRecord succeeds, and stays null after a skip.
  std::unique_ptr<test::TestRecord> record;
  // The devices live as long as the fixture, so their ports stay open until the test ends or stops
  // them.
  std::vector<std::unique_ptr<Subprocess>> devices;
};

// One parameter set: the database kind and how many qvr-program processes share it at once.
struct Stations {
  RecordKind kind;
  int programs;
};

class SharedRecord : public Line, public testing::WithParamInterface<Stations> {};

// Each station drives two ports and programs three boards on each. With PostgreSQL and 3 stations
// that makes 3*2*3 = 18 boards; with SQLite and 2 stations it makes 12.
TEST_P(SharedRecord, EveryBoardOfEveryStationGetsANumberOfItsOwnAndOneRow) {
  UseRecord(GetParam().kind);
  if (!record) return;
  constexpr int BoardsPerPort = 3;
  std::vector<std::unique_ptr<Subprocess>> programs;
  // Rows name a station and a port, so that pair is the key back to the device whose images the
  // numbers can be checked against.
  std::map<std::string, std::string> deviceOfPort;  // "station port" -> device name
  for (int station = 1; station <= GetParam().programs; ++station) {
    // With --repeat, --count BoardsPerPort makes each port program three boards. The serial is
    // written as 32 bits, little-endian, at 0x7FF0, where NumberIn reads it.
    std::vector<std::string> arguments{
        "--yes",    "--repeat",  "--count",   std::to_string(BoardsPerPort),     "--json",
        "--serial", "7FF0,le32", "--station", "bench-" + std::to_string(station)};
    for (const char* side : {"a", "b"}) {
      const std::string name = "bench" + std::to_string(station) + side;
      // Paced as a real line: a dozen programs and devices at full speed
      // would starve one another past the kernel's 100 ms on two cores.
      const std::string port = PortOf(StartBoards(name, {"--baud", "9600"}));
      // devices.back() is the device StartBoards has just added, so its error output explains an
      // empty port.
      ASSERT_FALSE(port.empty()) << devices.back()->Err();
      deviceOfPort["bench-" + std::to_string(station) + " " + port] = name;
      arguments.insert(arguments.end(), {"--port", port});
    }
    arguments.push_back(DemoProgram);
    // Every station is started before any is waited for, so all of them compete for the same
    // series at the same time.
    std::vector<std::string> argv{QVR_PROGRAM};
    const std::vector<std::string> recorded = Recorded(arguments);
    argv.insert(argv.end(), recorded.begin(), recorded.end());
    programs.push_back(std::make_unique<Subprocess>(
        argv, test::Launch{.directory = dir.Path(), .environment = record->WithPassword()}));
  }

  // A set, so a number shown twice collapses. Its size reaching `total` is what proves the shown
  // numbers are distinct.
  std::set<qint64> shown;
  for (auto& program : programs) {
    // The programs are waited for in order. Their output is read only after each one exits with
    // status 0.
    ASSERT_EQ(program->Wait(120s), 0) << program->Out() << program->Err();
    for (const QJsonObject& line : JsonLines(program->Out())) {
      if (Text(line, "event") == "result") shown.insert(line.value("serial").toInteger(-1));
    }
  }
  const int total = GetParam().programs * 2 * BoardsPerPort;
  const std::vector<Board> boards = Boards();
  // One row per board, and no extra row for a board that was retried.
  ASSERT_EQ(boards.size(), static_cast<std::size_t>(total));
  std::map<std::string, std::set<qint64>> numbersOfDevice;
  for (const Board& board : boards) {
    EXPECT_EQ(board.result, "ok") << board.serial;
    // `at` throws on a station and port pair that no device had, so a row under a wrong name fails
    // the test.
    numbersOfDevice[deviceOfPort.at(board.station + " " + board.port)].insert(board.serial);
  }
  // The rows are sorted, so with `total` rows a first serial of 1 and a last of `total` leave no
  // gap unless a number repeats, and `shown` covers repeats.
  EXPECT_EQ(boards.front().serial, 1);
  EXPECT_EQ(boards.back().serial, total) << "every number once, none skipped";
  EXPECT_EQ(shown.size(), static_cast<std::size_t>(total));
  for (const auto& [name, numbers] : numbersOfDevice) {
    // The numbers each device actually received must be exactly the ones the record gives its
    // port.
    EXPECT_EQ(NumbersOf(name, BoardsPerPort), numbers) << name;
  }
  for (const auto& device : devices) {
    // Each device is stopped, and then its error output is searched for any "violation" it
    // reported.
    device->Signal(SIGTERM);
    device->Wait(10s);
    EXPECT_EQ(device->Err().find("violation"), std::string::npos) << device->Err();
  }
}

// PostgreSQL runs three stations at once and SQLite runs two. The test names come from KindName.
INSTANTIATE_TEST_SUITE_P(Databases, SharedRecord,
                         testing::Values(Stations{RecordKind::PostgreSQL, 3},
                                         Stations{RecordKind::SQLite, 2}),
                         [](const auto& stations) { return test::KindName(stations.param.kind); });

TEST_F(Line, BoardsInProgressWhenTheDatabaseStopsFinishTheirReceiptsWaitInTheSpoolAndNothingIsLost) {
  UseRecord(RecordKind::PostgreSQL);
  if (!record) return;
  // Each board takes a few seconds, so that the server stops while both are in progress.
  const std::string first = PortOf(StartBoards("first", {"--reply-delay", "2"}));
  const std::string second = PortOf(StartBoards("second", {"--reply-delay", "2"}));
  ASSERT_FALSE(first.empty() || second.empty());
  Subprocess station = Program(
      Recorded({"-p", first, "-p", second, "--yes", "--repeat", "--serial", "7FF0,le32", DemoProgram}));
  // Both ports have reached the kernel upload before the server goes away, so each board has a row
  // or receipt already started.
  ASSERT_TRUE(station.WaitForErrors("Kernel upload", 2, 60s)) << station.Out() << station.Err();
  record->Server()->Stop();

  // Each of the two ports reports its receipt going to the spool, and then that it has no number
  // for the board after it.
  ASSERT_TRUE(station.WaitForErrors("until a run reaches the record", 2, 60s))
      << station.Out() << station.Err();
  ASSERT_TRUE(station.WaitForErrors("No serial number for the next board", 2, 60s))
      << station.Out() << station.Err();
  station.Signal(SIGINT);
  // 130 is the usual shell status for a process ended by SIGINT: 128 plus signal 2.
  ASSERT_EQ(station.Wait(20s), 130) << station.Out() << station.Err();
  EXPECT_NE(station.Out().find(first + ": Programming ok"), std::string::npos) << station.Out();
  EXPECT_NE(station.Out().find(second + ": Programming ok"), std::string::npos) << station.Out();
  // Both boards that were in flight when the database stopped were still programmed, one image per
  // device.
  EXPECT_EQ(NumbersOf("first", 1).size() + NumbersOf("second", 1).size(), 2u);

  record->Server()->Start();
  std::vector<Board> boards = Boards();
  ASSERT_EQ(boards.size(), 2u);
  // The rows made before the stop stay in "started" until the spooled receipts are written into
  // the record.
  EXPECT_EQ(boards[0].result, "started") << "the receipts are still in the spool";
  const std::string third = PortOf(StartBoards("third"));
  // A single board on a new port. Serials 1 and 2 are already taken, so it should get 3, after
  // writing the two spooled receipts.
  Subprocess next = Program(Recorded({"-p", third, "--yes", "--serial", "7FF0,le32", DemoProgram}));
  ASSERT_EQ(next.Wait(60s), 0) << next.Out() << next.Err();
  EXPECT_NE(next.Out().find("Wrote 2 spooled receipts"), std::string::npos) << next.Out();

  boards = Boards();
  ASSERT_EQ(boards.size(), 3u);
  for (const Board& board : boards) EXPECT_EQ(board.result, "ok") << board.serial;
  EXPECT_EQ(NumbersOf("third", 1), (std::set<qint64>{3}));
  Subprocess report = Program({"--report", record->Target(), "--json"});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  // The first JSON line of the report holds the totals: three boards, all programmed, none left
  // unfinished.
  const QJsonObject counted = JsonLines(report.Out()).at(0);
  EXPECT_EQ(counted.value("boards").toInt(), 3);
  EXPECT_EQ(counted.value("programmed").toInt(), 3);
  EXPECT_EQ(counted.value("unfinished").toInt(), 0);
  // The series' programmed numbers form a single range from 1 to 3, with no hole from the outage.
  EXPECT_EQ(counted.value("series").toArray().at(0).toObject().value("programmed").toArray(),
            QJsonArray({QJsonObject{{"first", 1}, {"last", 3}}}));
}

class AnyRecord : public Line, public testing::WithParamInterface<RecordKind> {};

TEST_P(AnyRecord, HostileNamesAreKeptAsTheyAre) {
  UseRecord(GetParam());
  if (!record) return;
  // A quote, double quotes and a newline in the file name, and SQL in the station name. Both must
  // reach the record byte for byte.
  const std::string file = "it's \"odd\"\nname.a20";
  const std::string station = "x'); DROP TABLE boards; --";
  // The odd name is a copy of the demo program, so the run programs the same image under that
  // name.
  std::filesystem::copy_file(dir.Path() / DemoProgram, dir.Path() / file);
  const std::string port = PortOf(StartBoards("device"));
  ASSERT_FALSE(port.empty());
  std::vector<std::string> arguments =
      Recorded({"-p", port, "--yes", "--station", station, "--serial", "7FF0,le32"});
  // After "--", the name is taken as a file operand and not read as an option.
  arguments.insert(arguments.end(), {"--", file});
  Subprocess program = Program(arguments);
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();

  const std::vector<Board> boards = Boards();
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].station, station);
  EXPECT_EQ(boards[0].programFile, file);
  EXPECT_EQ(boards[0].result, "ok");
  Subprocess report =
      Program({"--report", record->Target(), "--report-svg", (dir.Path() / "line.svg").string()});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  EXPECT_NE(report.Out().find("1 boards: 1 programmed, 0 failed, yield 100.0 %"), std::string::npos)
      << report.Out();
  // In the report's text, the newline in the file name is printed as backslash-n.
  EXPECT_NE(report.Out().find("it's \"odd\"\\nname.a20"), std::string::npos) << report.Out();
  std::ifstream svg(dir.Path() / "line.svg");
  std::string first;
  std::getline(svg, first);
  // The SVG report is written even with these names in it, and it starts as an SVG element.
  EXPECT_TRUE(first.starts_with("<svg ")) << first;
}

TEST_P(AnyRecord, ANumberInABlankBlockIsSentAndTheFileStaysAsItWas) {
  UseRecord(GetParam());
  if (!record) return;
  // The hash of the program file, taken before the run, shows afterwards that writing the number
  // into the image left the file on disk unchanged.
  const std::string before = test::Sha256Of(dir.Path() / DemoProgram);
  const std::string port = PortOf(StartBoards("device"));
  ASSERT_FALSE(port.empty());
  Subprocess program =
      Program(Recorded({"-p", port, "--yes", "--json", "--serial", "4000,ascii:8", "--serial-start", "1042",
                        "--log", (dir.Path() / "receipts.jsonl").string(), DemoProgram}));
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
  const QJsonObject result = JsonLines(program.Out()).back();
  EXPECT_EQ(result.value("serial").toInteger(), 1042);
  EXPECT_EQ(result.value("records_sent").toInt(), 7) << "the blank block at 4000 goes out with the number";
  std::ifstream log(dir.Path() / "receipts.jsonl");
  const std::string receipt{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  // The receipt written to the --log file carries the same number as the result event.
  EXPECT_EQ(JsonLines(receipt).at(0).value("serial").toInteger(), 1042);

  const std::vector<std::uint8_t> image = Received("device.bin.1");
  ASSERT_EQ(image.size(), ImageSize);
  // Bytes 0x4000 to 0x4007 of the received image hold the zero-padded digits.
  EXPECT_EQ(std::string(image.begin() + 0x4000, image.begin() + 0x4008), "00001042");
  EXPECT_EQ(test::Sha256Of(dir.Path() / DemoProgram), before);
}

TEST_P(AnyRecord, ASeriesThatRunsOutEndsTheStationWithoutStartingABoard) {
  UseRecord(GetParam());
  if (!record) return;
  const std::string port = PortOf(StartBoards("device"));
  ASSERT_FALSE(port.empty());
  // One ASCII digit holds at most 9. Starting at 9, the first board uses 9 and the series stops
  // there, although --count asks for three.
  Subprocess station = Program(Recorded({"-p", port, "--yes", "--repeat", "--count", "3", "--json",
                                         "--serial", "4000,ascii:1", "--serial-start", "9", DemoProgram}));
  // The station ends with status 14, while the result for the board it could not number carries
  // exit 16.
  ASSERT_EQ(station.Wait(60s), 14) << station.Out() << station.Err();
  std::vector<QJsonObject> results;
  for (const QJsonObject& line : JsonLines(station.Out()))
    if (Text(line, "event") == "result") results.push_back(line);
  ASSERT_EQ(results.size(), 2u) << station.Out();
  EXPECT_EQ(results[0].value("serial").toInteger(), 9);
  EXPECT_EQ(results[1].value("exit").toInt(), 16);
  EXPECT_EQ(Text(results[1], "message"), "No serial number");
  EXPECT_NE(Text(results[1], "detail")
                .find("the series has reached 10, past the largest number the format holds, 9"),
            std::string::npos)
      << Text(results[1], "detail");

  // The board refused a number has a row with a NULL serial, which Boards turns into -1 and sorts
  // first.
  const std::vector<Board> boards = Boards();
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].serial, -1);
  EXPECT_EQ(boards[0].result, "no-serial-number");
  EXPECT_EQ(boards[1].serial, 9);
  EXPECT_EQ(boards[1].result, "ok");
}

INSTANTIATE_TEST_SUITE_P(Databases, AnyRecord, testing::Values(RecordKind::SQLite, RecordKind::PostgreSQL),
                         [](const auto& kind) { return test::KindName(kind.param); });

TEST_F(Line, ARecordThatCannotBeReachedStartsNoBoardThatNeedsANumber) {
  // "%2F" is a percent-encoded slash, so the host names a directory that does not exist. The
  // message is expected to show it decoded, as "/nonexistent".
  const std::string unreachable = "postgresql://qvr@" + std::string("%2Fnonexistent") + "/postgres";
  // With --wire-out, the device writes the bytes it received to wire.bin. The file's absence at
  // the end shows that no byte reached it.
  Subprocess device = StartDevice({"--once", "--wire-out", (dir.Path() / "wire.bin").string()});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty());
  Subprocess program = StartProgram({"-p", port, "--yes", "--serial", "7FF0,le32", "--record", unreachable,
                                     "--spool", (dir.Path() / "spool").string(), DemoProgram});
  // Without a record there is no serial number, so the run stops with 16 before anything is sent.
  ASSERT_EQ(program.Wait(30s), 16) << program.Out() << program.Err();
  EXPECT_EQ(test::FirstLine(program.Err()), "No serial number");
  EXPECT_NE(program.Err().find("Cannot reach the record postgresql://qvr@/nonexistent/postgres: "),
            std::string::npos)
      << program.Err();
  EXPECT_NE(program.Err().find("No board was started"), std::string::npos) << program.Err();
  // The reset notice never appears, because the run stopped before it started a board.
  EXPECT_EQ(program.Out().find("Reset QVR"), std::string::npos) << program.Out();
  device.Signal(SIGTERM);
  device.Wait(10s);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "wire.bin")) << "the device received a byte";
}

// Without --serial, the board needs nothing from the record, so the run succeeds and only its
// receipt waits in the spool.
TEST_F(Line, WithoutSerialNumbersAnUnreachableRecordOnlySendsTheReceiptsToTheSpool) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty());
  Subprocess program =
      StartProgram({"-p", port, "--yes", "--record", "postgresql://qvr@%2Fnonexistent/postgres", "--spool",
                    (dir.Path() / "spool").string(), DemoProgram});
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
  EXPECT_NE(program.Err().find("The receipts are kept in " + (dir.Path() / "spool").string()),
            std::string::npos)
      << program.Err();
  std::size_t spooled = 0;
  // The spool is searched through all its subfolders; exactly one .json receipt must be there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path() / "spool"))
    spooled += entry.path().extension() == ".json";
  EXPECT_EQ(spooled, 1u);
  EXPECT_EQ(Received(), Expected());
}

// The message events of --json, each as "PORT ICON: TEXT"; "run" for those of the run as a whole.
std::vector<std::string> MessagesOf(const std::string& out) {
  std::vector<std::string> messages;
  for (const QJsonObject& line : JsonLines(out)) {
    if (Text(line, "event") != "message") continue;
    const std::string port = line.contains("port") ? Text(line, "port") : "run";
    messages.push_back(port + " " + Text(line, "icon") + ": " + Text(line, "text"));
  }
  return messages;
}

bool Has(const std::vector<std::string>& messages, const std::string& message) {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// What the record says as a run starts reaches a script as well as a person:
// the receipts going to the spool while the record cannot be made, and, once
// it can, the spool written into it and a file there that is no receipt.
TEST_F(Line, WhatTheRecordSaysAsARunStartsIsAMessageEventToo) {
  // The folder is not created at first, so the first run cannot make the SQLite file.
  const std::filesystem::path folder = dir.Path() / "records";
  const std::string target = (folder / "line.sqlite").string();
  const std::filesystem::path spool = dir.Path() / "spool";
  // Each call starts a fresh device that takes one board, and returns that run's messages.
  const auto programOnce = [&] {
    Subprocess device = StartDevice({"--once", "--quiet"});
    const std::string port = PortOf(device);
    EXPECT_FALSE(port.empty());
    Subprocess program = StartProgram(
        {"-p", port, "--yes", "--json", "--record", target, "--spool", spool.string(), DemoProgram});
    EXPECT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
    return MessagesOf(program.Out());
  };

  // SQLite makes no folder for its file.
  const std::vector<std::string> away = programOnce();
  EXPECT_TRUE(std::any_of(away.begin(), away.end(), [&](const std::string& message) {
    return message.starts_with("run error: Cannot reach the record " + target + ": ") &&
           message.find(". The receipts are kept in " + spool.string() + "/") != std::string::npos &&
           message.ends_with(" until a run reaches the record");
  })) << testing::PrintToString(away);
  std::filesystem::path spooled;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(spool))
    if (entry.path().extension() == ".json") spooled = entry.path();
  ASSERT_FALSE(spooled.empty());

  std::filesystem::create_directory(folder);
  // The torn file sits next to the real receipt, so the second run finds both when it writes the
  // spool into the record.
  const std::filesystem::path junk = spooled.parent_path() / "torn.json";
  // A JSON object cut off in the middle of a string, so it cannot be read as a receipt.
  std::ofstream(junk) << "{\"id\": \"";
  const std::vector<std::string> back = programOnce();
  EXPECT_TRUE(Has(back, "run information: Wrote 1 spooled receipts from " + spooled.parent_path().string() +
                            " into the record"))
      << testing::PrintToString(back);
  EXPECT_TRUE(Has(back, "run error: " + junk.string() +
                            " in the spool is no receipt: it stays there; look at it or remove it"))
      << testing::PrintToString(back);
}

TEST_F(Line, ThePasswordComesFromPgpassAndWithoutOneTheServerSaysSo) {
  UseRecord(RecordKind::PostgreSQL);
  if (!record) return;
  test::Environment environment = test::OwnEnvironment();
  // With PGPASSWORD removed and HOME pointing at the test directory, the server has no password to
  // get.
  environment.erase("PGPASSWORD");
  environment["HOME"] = dir.Path().string();
  Subprocess refused = StartProgram({"--report", record->Target()}, environment);
  // The report cannot reach the record and ends with 17; the server's reason mentions the
  // password.
  EXPECT_EQ(refused.Wait(30s), 17) << refused.Err();
  EXPECT_NE(refused.Err().find("Cannot reach the record postgresql://qvr@"), std::string::npos)
      << refused.Err();
  EXPECT_NE(refused.Err().find("password"), std::string::npos) << refused.Err();

  // A run has made the record; the report reads it and makes nothing.
  EXPECT_TRUE(Boards().empty());
  const auto pgpass = dir.Write(".pgpass", std::string("*:*:*:qvr:") + test::PostgresServer::Password + "\n");
  // libpq ignores a .pgpass file that group or others can read, so the file is made readable and
  // writable by its owner only.
  std::filesystem::permissions(pgpass,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Subprocess report = StartProgram({"--report", record->Target()}, environment);
  EXPECT_EQ(report.Wait(30s), 0) << report.Err();
  // The record is reached with the password from .pgpass, and it holds no boards yet.
  EXPECT_NE(report.Out().find("0 boards"), std::string::npos) << report.Out();
}

}  // namespace
}  // namespace qvr
