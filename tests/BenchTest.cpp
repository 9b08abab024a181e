// qvr-program on a production bench: several simulated devices at once, a
// station that programs one board after another, and the receipts.
#include <signal.h>

#include <QJsonArray>
#include <map>

#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::DemoProgram;
using test::JsonLines;
using test::ProgramProcess;
using test::Sha256Of;
using test::Subprocess;
using test::Text;

// One simulated device on a port of its own, writing what it received to its own file.
struct Device {
  // Names the simulator's image file, name + ".bin" in the test directory, and labels each
  // expectation that fails for this device.
  std::string name;
  // Options for this device alone. StartDevices puts them after "--once" and "--quiet", so a fault
  // option such as "--record-reply 3=15" applies to the one board this simulator serves.
  std::vector<std::string> options;
  // Compared with the "exit" field of the result line for this device's port. That field is read
  // with -1 as the default, so a missing field never matches a status.
  int status;           // of its port's result
  // WithPort replaces only the first "{port}", which is enough for the one message here that names
  // its port.
  std::string message;  // "{port}" stands for the device's port
};

// Fixture that owns the simulated devices of a bench test. The devices live as long as the
// fixture, so a test can still signal and wait for them after the program has exited.
class Bench : public ProgramProcess {
 protected:
  // Starts every device and returns their ports, in order.
  std::vector<std::string> StartDevices(const std::vector<Device>& devices) {
    // One port per device, at the device's index, so ports[i] and devices[i] always describe the
    // same device in the tests below.
    std::vector<std::string> ports;
    for (const Device& device : devices) {
      std::vector<std::string> options{"--once", "--quiet"};
      options.insert(options.end(), device.options.begin(), device.options.end());
      // The simulator runs with the test directory as its working directory, which is where
      // Received later looks for name.bin.
      simulators.push_back(std::make_unique<Subprocess>(DeviceArgv(options, device.name + ".bin"),
                                                        test::Launch{.directory = dir.Path()}));
      // An empty port is still pushed, so the vector keeps its length and order. The expectation
      // below reports the simulator's stderr rather than stopping the loop.
      ports.push_back(PortOf(*simulators.back()));
      EXPECT_FALSE(ports.back().empty()) << simulators.back()->Err();
    }
    return ports;
  }

  // Builds the program's command line: each port as its own "--port" pair, in order, then the
  // rest. For example, ports {A, B} with {"--yes", FILE} give --port A --port B --yes FILE.
  static std::vector<std::string> Arguments(const std::vector<std::string>& ports,
                                            std::vector<std::string> more) {
    std::vector<std::string> arguments;
    for (const std::string& port : ports) arguments.insert(arguments.end(), {"--port", port});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  // The device's image holds the program's first `bytes` bytes and is blank after them.
  void ExpectReceivedUpTo(const std::string& imageOut, std::size_t bytes) const {
    // The received image must be as long as the expected one before any iterator arithmetic. A
    // failed ASSERT here returns from this helper only, and the calling test goes on.
    const std::vector<std::uint8_t> received = Received(imageOut), expected = Expected();
    ASSERT_EQ(received.size(), expected.size()) << imageOut;
    const auto end = static_cast<std::ptrdiff_t>(bytes);
    // Bytes [0, bytes) must equal the program's image, and every byte after them must still be
    // 0xFF, the blank value. With bytes 0 the first check holds at once and the whole image must
    // be blank.
    EXPECT_TRUE(std::equal(received.begin(), received.begin() + end, expected.begin())) << imageOut;
    EXPECT_TRUE(std::all_of(received.begin() + end, received.end(), [](std::uint8_t b) { return b == 0xFF; }))
        << imageOut;
  }

  // Every simulator started by StartDevices, in start order. They are held through pointers, so
  // the Signal and Wait at the end of a test reach the same processes.
  std::vector<std::unique_ptr<Subprocess>> simulators;
};

// Replaces the first "{port}", which is six characters, with the port. With port P, "{port}:
// cannot read" gives "P: cannot read"; a text without the marker comes back unchanged.
std::string WithPort(std::string text, const std::string& port) {
  if (const auto at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, port);
  return text;
}

// The result object of each port, by port, and the order in which they came.
struct Results {
  // A later result line for the same port replaces the earlier one here, while order keeps both
  // entries, so a size check on order catches duplicates.
  std::map<std::string, QJsonObject> byPort;
  std::vector<std::string> order;
};

// Keeps only the lines whose "event" is "result". Any other event, the summary among them, is
// skipped.
Results ResultsOf(const std::vector<QJsonObject>& lines) {
  Results results;
  for (const QJsonObject& line : lines) {
    if (Text(line, "event") != "result") continue;
    results.byPort[Text(line, "port")] = line;
    results.order.push_back(Text(line, "port"));
  }
  return results;
}

// Five devices on five ports in one run, each ending its own way: two are programmed, one refuses
// record 3, one hangs up after record 2, and one never answers the probe.
TEST_F(Bench, SeveralDevicesAtOnceEachWithItsOwnOutcome) {
  const std::vector<Device> devices{
      {"good", {}, 0, "Programming ok"},
      {"refusing", {"--record-reply", "3=15"}, 10, "Programming error"},
      {"hanging-up", {"--hangup-after-record", "2"}, 11, "{port}: cannot read: the line was hung up"},
      {"silent", {"--answer-probe", "0"}, 7, "No response from QVR"},
      {"also-good", {}, 0, "Programming ok"},
  };
  const std::vector<std::string> ports = StartDevices(devices);
  Subprocess program = StartProgram(Arguments(ports, {"--json", "--yes", DemoProgram}));
  // The process status, 14 here, is also expected as the summary's "exit" below. The 60 s limit
  // leaves room for the silent device's wait.
  ASSERT_EQ(program.Wait(60s), 14) << program.Out() << program.Err();

  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  const Results results = ResultsOf(lines);
  // Exactly one result per port: five devices give five result lines.
  ASSERT_EQ(results.order.size(), devices.size()) << program.Out();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // at() throws if a port has no result, which fails the test rather than comparing with an
    // empty object.
    const QJsonObject& result = results.byPort.at(ports[i]);
    EXPECT_EQ(result.value("exit").toInt(-1), devices[i].status) << devices[i].name;
    EXPECT_EQ(Text(result, "message"), WithPort(devices[i].message, ports[i])) << devices[i].name;
    // Every result, failed or not, carries the SHA-256 of the program file that was given.
    EXPECT_EQ(Text(result, "sha256"), Sha256Of(dir.Path() / DemoProgram));
  }
  // The silent device keeps its port waiting 5 s; the others finish first, undisturbed.
  EXPECT_EQ(results.order.back(), ports[3]);
  // The two good devices' images are compared before the SIGTERM below; the others' are read only
  // after it.
  EXPECT_EQ(Received("good.bin"), Expected());
  EXPECT_EQ(Received("also-good.bin"), Expected());
  // The silent device still waits for the host; stopped, it writes what it received.
  for (const auto& simulator : simulators) {
    // Each simulator is stopped and waited for, up to 10 s, so that its image file is written
    // before ExpectReceivedUpTo reads it.
    simulator->Signal(SIGTERM);
    simulator->Wait(10s);
  }
  // A device that stopped took the records before exactly, and nothing after them.
  ExpectReceivedUpTo("refusing.bin", 0x180);
  ExpectReceivedUpTo("hanging-up.bin", 0x100);
  ExpectReceivedUpTo("silent.bin", 0);

  // The summary is the last line, after every port's result.
  const QJsonObject& summary = lines.back();
  EXPECT_EQ(Text(summary, "event"), "summary");
  EXPECT_EQ(summary.value("exit").toInt(), 14);
  // Two programmed and three failed add up to the five devices, and "failures" lists one entry per
  // failed port.
  EXPECT_EQ(summary.value("programmed").toInt(), 2);
  EXPECT_EQ(summary.value("failed").toInt(), 3);
  EXPECT_EQ(summary.value("failures").toArray().size(), 3);
}

// All three devices are good. Plain output is expected, with one "PORT: Programming ok" line per
// port and a tally at the end.
TEST_F(Bench, AllDevicesProgrammedIsStatusZeroWithALineForEachPort) {
  // The messages are left empty because this test reads plain output, not result lines.
  const std::vector<std::string> ports = StartDevices({{"a", {}, 0, ""}, {"b", {}, 0, ""}, {"c", {}, 0, ""}});
  Subprocess program = StartProgram(Arguments(ports, {"--yes", DemoProgram}));
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
  for (const std::string& port : ports) {
    EXPECT_NE(program.Out().find(port + ": Programming ok\n"), std::string::npos) << program.Out();
  }
  // The tally must be the very last line.
  EXPECT_TRUE(program.Out().ends_with("3 of 3 programmed\n")) << program.Out();
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) EXPECT_EQ(Received(name), Expected()) << name;
}

// One port opens and one cannot. The unopenable port gets its own result before the reset prompt,
// and the good port is still programmed.
TEST_F(Bench, PortThatCannotBeOpenedFailsAloneAndBeforeThePrompt) {
  const std::vector<std::string> ports = StartDevices({{"good", {}, 0, ""}});
  Subprocess program =
      StartProgram(Arguments({ports[0], "/nonexistent/tty"}, {"--json", "--yes", DemoProgram}));
  ASSERT_EQ(program.Wait(60s), 14) << program.Out() << program.Err();
  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  // find_if returns lines.end() when nothing matches; comparing the two iterators below compares
  // positions in the output.
  const auto failed = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
    return Text(line, "event") == "result" && Text(line, "port") == "/nonexistent/tty";
  });
  const auto prompt = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
    return Text(line, "text") == "Reset QVR before proceding";
  });
  ASSERT_NE(failed, lines.end());
  EXPECT_LT(failed, prompt);
  // The same message as for a single port that cannot be opened, and status 6 for that port.
  EXPECT_EQ(Text(*failed, "message"), "Cannot open COM port");
  EXPECT_EQ(failed->value("exit").toInt(), 6);
  // The good port's result still has exit 0, so one port's failure leaves the other's outcome
  // alone.
  EXPECT_EQ(ResultsOf(lines).byPort.at(ports[0]).value("exit").toInt(-1), 0);
  EXPECT_EQ(Received("good.bin"), Expected());
}

// The receipts of a station's run: one whole JSON line per board.
std::vector<QJsonObject> Receipts(const std::filesystem::path& log) {
  // Reads the whole log into one string and splits it into JSON lines.
  std::ifstream in(log);
  return JsonLines({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Fixture for station runs: one device serves board after board on one port, the program runs with
// --repeat, and receipts are read from a log in the test directory.
class Station : public ProgramProcess {
 protected:
  // A device that serves one board after another on the same port.
  Subprocess StartBoards(std::vector<std::string> options) const {
    // Unlike the Bench devices, this one has no "--once", so it keeps serving boards on its port.
    options.push_back("--quiet");
    return StartDevice(options);
  }

  std::filesystem::path Log() const { return dir.Path() / "receipts.jsonl"; }

  // Checks the fields every receipt here carries whatever its result. These are the port, the
  // board number counted from 1, the program file with its hash, the kernel's hash, the program's
  // two address ranges, the version, a time and an adapter entry.
  void ExpectReceipt(const QJsonObject& receipt, const std::string& port, int board) const {
    EXPECT_EQ(Text(receipt, "port"), port);
    EXPECT_EQ(receipt.value("board").toInt(), board);
    EXPECT_EQ(Text(receipt, "file"), DemoProgram);
    EXPECT_EQ(Text(receipt, "sha256"), Sha256Of(dir.Path() / DemoProgram));
    EXPECT_EQ(Text(receipt, "kernel_sha256"), Sha256Of(dir.Path() / KernelFileName));
    EXPECT_EQ(receipt.value("ranges").toArray(), QJsonArray({"0000-023F", "7FF8-7FFF"}));
    EXPECT_EQ(Text(receipt, "version"), "2.00");
    EXPECT_FALSE(Text(receipt, "time").empty());
    EXPECT_TRUE(receipt.contains("adapter"));
  }
};

// With --count 3 the station stops by itself after three boards and exits 0.
TEST_F(Station, CountEndsTheStationAfterSoManyBoards) {
  Subprocess device = StartBoards({});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program = StartProgram(
      {"--port", port, "--yes", "--repeat", "--count", "3", "--json", "--log", Log().string(), DemoProgram});
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();

  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  std::vector<int> boards;
  for (const QJsonObject& line : lines) {
    // Board numbers are taken from the result lines in output order, so 1, 2, 3 also shows that
    // the boards were served one after another.
    if (Text(line, "event") == "result") boards.push_back(line.value("board").toInt());
  }
  EXPECT_EQ(boards, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Text(lines.back(), "event"), "summary");
  EXPECT_EQ(lines.back().value("programmed").toInt(), 3);
  EXPECT_EQ(Received(), Expected());

  // One receipt per board, in board order.
  const std::vector<QJsonObject> receipts = Receipts(Log());
  ASSERT_EQ(receipts.size(), 3u);
  for (int board = 1; board <= 3; ++board) {
    const QJsonObject& receipt = receipts[static_cast<std::size_t>(board - 1)];
    ExpectReceipt(receipt, port, board);
    EXPECT_EQ(Text(receipt, "result"), "programmed");
    EXPECT_EQ(receipt.value("exit").toInt(-1), 0);
    // Six records per board: the range 0000-023F is 0x240 = 576 bytes, which takes five records of
    // 128 with the last one partial, and 7FF8-7FFF takes one more.
    EXPECT_EQ(receipt.value("records_sent").toInt(), 6);
    EXPECT_EQ(receipt.value("records_acknowledged").toInt(), 6);
  }
}

TEST_F(Station, CtrlCDuringABoardEndsTheStationWithATally) {
  // Each board takes a few seconds, so that Ctrl-C lands inside the third.
  Subprocess device = StartBoards({"--reply-delay", "2"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program =
      StartProgram({"--port", port, "--yes", "--repeat", "--log", Log().string(), DemoProgram});
  // Waits for the third "Kernel upload" line on stderr, the start of board 3, so that the SIGINT
  // falls inside that board.
  ASSERT_TRUE(program.WaitForErrors("Kernel upload", 3, 60s)) << program.Out() << program.Err();
  program.Signal(SIGINT);
  // 130 is 128 plus SIGINT's number 2, the status shells give a process ended by Ctrl-C.
  ASSERT_EQ(program.Wait(20s), 130) << program.Out() << program.Err();

  // The interrupted board counts among the 3 boards but is neither programmed nor failed; stderr
  // reports it as interrupted.
  EXPECT_NE(program.Out().find(port + ": 3 boards, 2 programmed, 0 failed, "), std::string::npos)
      << program.Out();
  EXPECT_NE(program.Err().find("2 of 3 programmed, 1 interrupted"), std::string::npos) << program.Err();
  EXPECT_NE(program.Err().find("Interrupted; " + port + " closed"), std::string::npos) << program.Err();
  // The interrupted board still gets a receipt, the third, with all the common fields.
  const std::vector<QJsonObject> receipts = Receipts(Log());
  ASSERT_EQ(receipts.size(), 3u);
  for (int board = 1; board <= 3; ++board)
    ExpectReceipt(receipts[static_cast<std::size_t>(board - 1)], port, board);
  EXPECT_EQ(Text(receipts[2], "result"), "interrupted");
  EXPECT_EQ(receipts[2].value("exit").toInt(), 130);
}

// The device never answers the probe, so the station waits for a board that never comes, and
// Ctrl-C ends that wait.
TEST_F(Station, CtrlCWhileWaitingForABoardEndsTheStation) {
  Subprocess device = StartBoards({"--answer-probe", "0"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program =
      StartProgram({"--port", port, "--yes", "--repeat", "--log", Log().string(), DemoProgram});
  // Ctrl-C is sent only once the probe phase has begun.
  ASSERT_TRUE(program.WaitForOutput("Waking the device (probe)", 20s)) << program.Out() << program.Err();
  program.Signal(SIGINT);
  ASSERT_EQ(program.Wait(20s), 130) << program.Out() << program.Err();
  EXPECT_NE(program.Out().find("Station ended; " + port + " closed"), std::string::npos) << program.Out();
  EXPECT_NE(program.Out().find(port + ": 0 boards, 0 programmed, 0 failed"), std::string::npos)
      << program.Out();
  // A board that never came is no failure and leaves no receipt.
  EXPECT_EQ(program.Err().find("No response"), std::string::npos) << program.Err();
  // No board was served, so the log holds no receipt.
  EXPECT_TRUE(Receipts(Log()).empty());
}

// The device refuses record 2 of every board with 15, so both boards fail and the station pauses
// after a failure before it probes the next board.
TEST_F(Station, FailedBoardIsFollowedByAPause) {
  Subprocess device = StartBoards({"--record-reply", "2=15"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program = StartProgram({"--port", port, "--yes", "--repeat", "--count", "2", DemoProgram});
  ASSERT_EQ(program.Wait(60s), 14) << program.Out() << program.Err();
  const std::string& err = program.Err();
  // find gives the first "Programming error" and rfind the last, so the pause line must lie after
  // the first board's error and before the second's.
  const auto pause = err.find("Take the failed board out: the next board on " + port + " is probed in 5 s");
  ASSERT_NE(pause, std::string::npos) << err;
  // Between the first board's failure and the second board's probe.
  EXPECT_LT(err.find("Programming error"), pause);
  EXPECT_GT(err.rfind("Programming error"), pause);
  EXPECT_NE(program.Out().find(port + ": 2 boards, 0 programmed, 2 failed"), std::string::npos)
      << program.Out();
}

// A receipt that cannot be written (a full disk) is a failure of its own,
// and no board is programmed after it.
struct UnrecordedCase {
  // Printed by PrintTo and used as the parameter's test name.
  const char* name;
  // Station options added to a one-board command line; empty means a single board.
  std::vector<std::string> station;
};

// Makes gtest print a failing parameter by its name rather than its bytes.
void PrintTo(const UnrecordedCase& c, std::ostream* out) { *out << c.name; }

class UnrecordedBoard : public Station, public testing::WithParamInterface<UnrecordedCase> {};

// Writes to /dev/full fail with "No space left on device", so the first receipt cannot be written.
// The run must then end with status 15 after that one board, with or without a station.
TEST_P(UnrecordedBoard, IsExitStatus15AndEndsTheRun) {
  Subprocess device = StartBoards({});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  std::vector<std::string> arguments{"--port", port, "--yes", "--json", "--log", "/dev/full", DemoProgram};
  arguments.insert(arguments.end(), GetParam().station.begin(), GetParam().station.end());
  Subprocess program = StartProgram(arguments);
  ASSERT_EQ(program.Wait(60s), 15) << program.Out() << program.Err();
  EXPECT_NE(program.Err().find("Cannot write the receipt to the log /dev/full: No space left on device"),
            std::string::npos)
      << program.Err();
  // Each comparison adds 0 or 1, counting lines by their event.
  int results = 0;
  int receiptErrors = 0;
  for (const QJsonObject& line : JsonLines(program.Out())) {
    results += Text(line, "event") == "result";
    receiptErrors += Text(line, "event") == "receipt-error";
  }
  // Only one result: even with --count 3, no second board follows the receipt that could not be
  // written.
  EXPECT_EQ(results, 1) << program.Out();
  EXPECT_EQ(receiptErrors, 1) << program.Out();
}

// Two runs: one board alone, and a station asked for three boards.
INSTANTIATE_TEST_SUITE_P(Runs, UnrecordedBoard,
                         testing::Values(UnrecordedCase{"OneBoard", {}},
                                         UnrecordedCase{"Station", {"--repeat", "--count", "3"}}),
                         [](const auto& c) { return std::string(c.param.name); });

// Logs are rotated and cleaned away while a station runs: the next receipt
// goes to the name the user gave, not into the file moved away.
TEST_F(Station, ALogMovedAwayGetsTheNextReceiptUnderItsName) {
  // The erase takes a while, so that the log is moved between two boards.
  Subprocess device = StartBoards({"--erase-delay", "1500"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program = StartProgram(
      {"--port", port, "--yes", "--repeat", "--count", "2", "--log", Log().string(), DemoProgram});
  // Board 1 is done and its receipt written when this line appears, so the log is moved before
  // board 2's receipt.
  ASSERT_TRUE(program.WaitForOutput("Waiting for board 2", 30s)) << program.Out() << program.Err();
  const auto moved = dir.Path() / "moved.jsonl";
  // The next receipt must then go to a new file at the given name; writing through a descriptor
  // opened before the move would put board 2 into moved.jsonl.
  std::filesystem::rename(Log(), moved);
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
  // One receipt in each file: board 1 in the moved file, board 2 under the given name.
  const std::vector<QJsonObject> first = Receipts(moved), second = Receipts(Log());
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  ExpectReceipt(first[0], port, 1);
  ExpectReceipt(second[0], port, 2);
}

// The adapter unplugged or the device gone while the station waits for the
// next board: no board failed. The station waits for the port, and the board
// on it when it is back is the next one.
TEST_F(Station, APortThatGoesAwayWhileWaitingIsNoBoard) {
  // The program gets this path, a link the simulator makes to its port, so a second simulator can
  // later take the same name.
  const std::string link = (dir.Path() / "fixture").string();
  // With --once the first device serves one board and then exits, and the port behind the link
  // goes away.
  auto device = std::make_unique<Subprocess>(DeviceArgv({"--once", "--quiet", "--link", link}, "first.bin"),
                                             test::Launch{.directory = dir.Path()});
  ASSERT_FALSE(PortOf(*device).empty()) << device->Err();
  Subprocess program = StartProgram(
      {"--port", link, "--yes", "--repeat", "--count", "2", "--log", Log().string(), DemoProgram});
  // Waits until the program reports the port gone before a second simulator makes the same link.
  ASSERT_TRUE(program.WaitForOutput("waiting for it to come back", 30s)) << program.Out() << program.Err();
  device = std::make_unique<Subprocess>(DeviceArgv({"--once", "--quiet", "--link", link}, "second.bin"),
                                        test::Launch{.directory = dir.Path()});
  ASSERT_EQ(program.Wait(60s), 0) << program.Out() << program.Err();
  // The program notes that the link works again and counts two boards, none failed.
  EXPECT_NE(program.Out().find(link + " is back"), std::string::npos) << program.Out();
  EXPECT_NE(program.Out().find(link + ": 2 boards, 2 programmed, 0 failed"), std::string::npos)
      << program.Out();
  const std::vector<QJsonObject> receipts = Receipts(Log());
  ASSERT_EQ(receipts.size(), 2u);
  for (int board = 1; board <= 2; ++board) {
    // Both receipts name the link path as their port, as it was given.
    ExpectReceipt(receipts[static_cast<std::size_t>(board - 1)], link, board);
    EXPECT_EQ(Text(receipts[static_cast<std::size_t>(board - 1)], "result"), "programmed");
  }
  // Each simulator wrote its own image file.
  EXPECT_EQ(Received("first.bin"), Expected());
  EXPECT_EQ(Received("second.bin"), Expected());
}

// Two ports in one station: the first serves good boards, the second refuses record 1 of every
// board it serves.
TEST_F(Station, SeveralPortsEachServeTheirBoards) {
  Subprocess first = StartBoards({});
  // Started with its own image name, so it does not write over the first device's default image.
  Subprocess second = StartDevice({"--quiet", "--record-reply", "1=15"}, "second.bin");
  const std::string firstPort = PortOf(first), secondPort = PortOf(second);
  ASSERT_FALSE(firstPort.empty() || secondPort.empty());
  Subprocess program = StartProgram({"-p", firstPort, "-p", secondPort, "--yes", "--repeat", "--count", "2",
                                     "--json", "--log", Log().string(), DemoProgram});
  // Two of the four boards fail, so the run ends with 14.
  ASSERT_EQ(program.Wait(60s), 14) << program.Out() << program.Err();
  const std::vector<QJsonObject> receipts = Receipts(Log());
  // Receipts grouped by port, each group in log order, since one log holds both ports' receipts.
  std::map<std::string, std::vector<std::string>> results;
  for (const QJsonObject& receipt : receipts)
    results[Text(receipt, "port")].push_back(Text(receipt, "result"));
  EXPECT_EQ(results[firstPort], (std::vector<std::string>{"programmed", "programmed"}));
  EXPECT_EQ(results[secondPort], (std::vector<std::string>{"failed", "failed"}));
  // The first device's default image holds the whole program.
  EXPECT_EQ(Received(), Expected());
}

}  // namespace
}  // namespace qvr
