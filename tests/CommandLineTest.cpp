// qvr-program's command line as users and scripts meet it: every form of
// the arguments with its exit status and first line, the lines of a run, and
// --json parsed line by line for a good run and each fault the simulated
// device can play.
#include <sys/stat.h>

#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::DemoProgram;
using test::FirstLine;
using test::JsonLines;
using test::ProgramProcess;
using test::Sha256Of;
using test::Subprocess;
using test::Text;

// Which of the program's two output streams a case reads its first line from.
enum class Stream { Out, Err };

// One command-line form: its arguments, the exit status it must give, and the start of the first
// line on the chosen stream.
struct ArgumentCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  Stream stream;
  std::string firstLine;  // how the first line of that stream starts
};

// Lets gtest name a failing case by its name.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in its own fixture, whose test directory holds the demo program.
class Arguments : public ProgramProcess, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, ExitStatusAndFirstLine) {
  const ArgumentCase& c = GetParam();
  // A copy whose name starts with a dash, for the CheckDashFile case, where it is reached only
  // after "--", which ends option parsing. It is made for every case because each case gets a
  // fresh directory.
  std::filesystem::copy_file(dir.Path() / DemoProgram, dir.Path() / "-dash.a20");
  Subprocess program = StartProgram(c.arguments);
  // Output from both streams is shown when the status is wrong, since the reason can be on either.
  EXPECT_EQ(program.Wait(30s), c.status) << program.Out() << program.Err();
  const std::string& shown = c.stream == Stream::Out ? program.Out() : program.Err();
  // Only the start of the first line is compared. An empty expected start matches any line, so
  // ListPorts checks its status alone.
  EXPECT_EQ(FirstLine(shown).substr(0, c.firstLine.size()), c.firstLine) << shown;
  // A usage error, status 64 in these cases, fits on one line: the first newline must be the
  // stream's last character.
  if (c.status == 64) {
    EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one line: " << shown;
  }
}

// Appended to most usage-error lines; JobNotThere's line, also 64, ends without it.
const std::string TryHelp = ". Try 'qvr-program --help'.";
// A path that cannot exist, so opening it as a port fails at once.
constexpr char NoPort[] = "/nonexistent/tty";

// Help, version and the check succeed on stdout. A missing file or a log that cannot be opened
// gives 2, and a port that cannot be opened gives 6 on stderr, even with -q. Conflicting or bad
// options give 64. SamePortTwice shows that com1 and COM1 count as one port, named in upper case.
// A serial number that would land on the program's bytes gives 18, unless --serial-overwrite is
// given, and a report on a record that does not exist gives 17.
INSTANTIATE_TEST_SUITE_P(
    Forms, Arguments,
    testing::Values(
        ArgumentCase{"Help", {"--help"}, 0, Stream::Out, "Usage: qvr-program [options] FILE"},
        ArgumentCase{"HelpShort", {"-h"}, 0, Stream::Out, "Usage: qvr-program [options] FILE"},
        ArgumentCase{"Version", {"--version"}, 0, Stream::Out, "qvr-program (QVR Download) 2.00"},
        ArgumentCase{"VersionShort", {"-V"}, 0, Stream::Out, "qvr-program (QVR Download) 2.00"},
        ArgumentCase{"Check", {"--check", DemoProgram}, 0, Stream::Out, "demo-program.a20: "},
        ArgumentCase{"CheckDashFile", {"--check", "--", "-dash.a20"}, 0, Stream::Out, "-dash.a20: "},
        ArgumentCase{"CheckMissingFile", {"--check", "none.a20"}, 2, Stream::Err, "File does not exist"},
        ArgumentCase{"ListPorts", {"--list-ports"}, 0, Stream::Out, ""},
        ArgumentCase{"MissingFile", {"--yes", "none.a20"}, 2, Stream::Err, "File does not exist"},
        ArgumentCase{
            "PortLong", {"--port", NoPort, "--yes", DemoProgram}, 6, Stream::Err, "Cannot open COM port"},
        ArgumentCase{"PortEquals",
                     {"--port=/nonexistent/tty", "-y", DemoProgram},
                     6,
                     Stream::Err,
                     "Cannot open COM port"},
        ArgumentCase{"PortShort", {"-p", NoPort, "-y", DemoProgram}, 6, Stream::Err, "Cannot open COM port"},
        ArgumentCase{"QuietShowsTheFailure",
                     {"-q", "-y", "-p", NoPort, DemoProgram},
                     6,
                     Stream::Err,
                     "Cannot open COM port"},
        ArgumentCase{"QuietSaysNothingElse", {"-q", "-y", "-p", NoPort, DemoProgram}, 6, Stream::Out, ""},
        ArgumentCase{"UnknownOption",
                     {"--frobnicate", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: Unknown option 'frobnicate'" + TryHelp},
        ArgumentCase{"UnknownShortOption",
                     {"-z", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: Unknown option 'z'" + TryHelp},
        ArgumentCase{"EmptyPort",
                     {"--port", "", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --port needs a port name, got ''" + TryHelp},
        ArgumentCase{"EmptyPortEquals",
                     {"--port=", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --port needs a port name, got ''" + TryHelp},
        ArgumentCase{"MissingValue",
                     {DemoProgram, "--port"},
                     64,
                     Stream::Err,
                     "qvr-program: Missing value after '--port'" + TryHelp},
        ArgumentCase{"NoFile", {"--yes"}, 64, Stream::Err, "qvr-program: no FILE given" + TryHelp},
        ArgumentCase{"ExtraFile",
                     {DemoProgram, "b.a20"},
                     64,
                     Stream::Err,
                     "qvr-program: one FILE only, got also 'b.a20'" + TryHelp},
        ArgumentCase{"ValueForAFlag",
                     {"--yes=1", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: Unexpected value after '--yes'" + TryHelp},
        ArgumentCase{"CheckAndListPorts",
                     {"--check", "--list-ports", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --check and --list-ports cannot go together" + TryHelp},
        ArgumentCase{"CheckAndPort",
                     {"--check", "--port", "COM2", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --port cannot go with --check" + TryHelp},
        ArgumentCase{"ListPortsAndFile",
                     {"--list-ports", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --list-ports takes no file, got 'demo-program.a20'" + TryHelp},
        ArgumentCase{"JsonAndQuiet",
                     {"--json", "--quiet", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --json and --quiet cannot go together" + TryHelp},
        ArgumentCase{"SamePortTwice",
                     {"--port", "com1", "--port", "COM1", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --port COM1 is given twice" + TryHelp},
        ArgumentCase{"TraceWithSeveralPorts",
                     {"--trace", "-p", "COM1", "-p", "COM2", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --trace works with one --port only" + TryHelp},
        ArgumentCase{"CountWithoutRepeat",
                     {"--count", "2", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --count works only with --repeat" + TryHelp},
        ArgumentCase{"CountZero",
                     {"--repeat", "--count", "0", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --count needs a number of boards from 1, got '0'" + TryHelp},
        ArgumentCase{"CountNotANumber",
                     {"--repeat", "--count=many", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --count needs a number of boards from 1, got 'many'" + TryHelp},
        ArgumentCase{"EmptyLog",
                     {"--log", "", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --log needs a file name, got ''" + TryHelp},
        ArgumentCase{"CheckAndRepeat",
                     {"--check", "--repeat", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --repeat cannot go with --check" + TryHelp},
        ArgumentCase{"EmptyOperator",
                     {"--operator", "", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --operator needs a name, got ''" + TryHelp},
        ArgumentCase{"CheckAndOperator",
                     {"--check", "--operator", "Ana Lima", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --operator cannot go with --check" + TryHelp},
        ArgumentCase{"LogCannotBeOpened",
                     {"--log", "/nonexistent/r.jsonl", "-y", DemoProgram},
                     2,
                     Stream::Err,
                     "Cannot open the log /nonexistent/r.jsonl: No such file or directory"},
        ArgumentCase{"JobAndFile",
                     {"--job", "door.qvrjob", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --job takes no FILE, got 'demo-program.a20'" + TryHelp},
        ArgumentCase{"JobAndPort",
                     {"--job", "door.qvrjob", "--port", "COM2"},
                     64,
                     Stream::Err,
                     "qvr-program: --port cannot go with --job: the job names the files, the ports, the log "
                     "and the record" +
                         TryHelp},
        ArgumentCase{"EmptyJob",
                     {"--job", ""},
                     64,
                     Stream::Err,
                     "qvr-program: --job needs a file name, got ''" + TryHelp},
        ArgumentCase{"JobNotThere",
                     {"--job", "none.qvrjob", "--yes"},
                     64,
                     Stream::Err,
                     "qvr-program: Cannot read the job none.qvrjob: No such file or directory"},
        ArgumentCase{"TraceAndQuiet",
                     {"--trace", "-q", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --trace and --quiet cannot go together" + TryHelp},
        ArgumentCase{
            "SerialWithoutRecord",
            {"--serial", "7FF0,le32", DemoProgram},
            64,
            Stream::Err,
            "qvr-program: --serial needs --record: there is nowhere to keep the series of numbers" + TryHelp},
        ArgumentCase{"SerialStartWithoutSerial",
                     {"--serial-start", "5", "--record", "r.sqlite", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --serial-start works only with --serial" + TryHelp},
        ArgumentCase{
            "SerialBadFormat",
            {"--serial", "7FF0,le24", "--record", "r.sqlite", DemoProgram},
            64,
            Stream::Err,
            "qvr-program: --serial the format is le32, be32, le16, be16 or ascii:N, got 'le24'" + TryHelp},
        ArgumentCase{
            "SerialStartPastTheFormat",
            {"--serial", "7FF0,le16", "--serial-start", "65536", "--record", "r.sqlite", DemoProgram},
            64,
            Stream::Err,
            "qvr-program: --serial-start needs a number from 0 to 65535 for le16, got '65536'" + TryHelp},
        ArgumentCase{"RecordWithAPassword",
                     {"--record", "postgresql://qvr:secret@db/line", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --record: the URL carries a password; put it in PGPASSWORD or ~/.pgpass "
                     "instead" +
                         TryHelp},
        ArgumentCase{"LogIntoTheProgram",
                     {"--log", "./demo-program.a20", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: FILE and --log name one file, ./demo-program.a20: give each its own file" +
                         TryHelp},
        ArgumentCase{
            "LogAndRecordOneFile",
            {"--log", "line.db", "--record", "./line.db", DemoProgram},
            64,
            Stream::Err,
            "qvr-program: --log and --record name one file, ./line.db: give each its own file" + TryHelp},
        ArgumentCase{"StationWithoutRecord",
                     {"--station", "bench-1", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --station works only with --record" + TryHelp},
        ArgumentCase{"ReportWithAFile",
                     {"--report", "r.sqlite", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --report takes no file, got 'demo-program.a20'" + TryHelp},
        ArgumentCase{"ReportWithAPort",
                     {"--report", "r.sqlite", "--port", "COM2"},
                     64,
                     Stream::Err,
                     "qvr-program: --port cannot go with --report" + TryHelp},
        ArgumentCase{"SinceWithoutReport",
                     {"--since", "2024-05-01", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --since works only with --report" + TryHelp},
        ArgumentCase{"TableWithoutReport",
                     {"--report-csv", "shift.csv", DemoProgram},
                     64,
                     Stream::Err,
                     "qvr-program: --report-csv works only with --report" + TryHelp},
        ArgumentCase{"TableWithoutAName",
                     {"--report", "r.sqlite", "--report-csv", ""},
                     64,
                     Stream::Err,
                     "qvr-program: --report-csv needs a file name, got ''" + TryHelp},
        ArgumentCase{
            "SinceNotADate",
            {"--report", "r.sqlite", "--since", "yesterday"},
            64,
            Stream::Err,
            "qvr-program: --since needs a date such as 2024-05-01 or 2024-05-01T08:00, got 'yesterday'" +
                TryHelp},
        ArgumentCase{
            "CheckWithRecordAlone",
            {"--check", "--record", "r.sqlite", DemoProgram},
            64,
            Stream::Err,
            "qvr-program: --record goes with --check only to look up the next --serial number" + TryHelp},
        ArgumentCase{
            "ReportOnNoRecord", {"--report", "none.sqlite"}, 17, Stream::Err, "There is no record at "},
        ArgumentCase{"CheckSerial",
                     {"--check", "--serial", "7FF0,le32", DemoProgram},
                     0,
                     Stream::Out,
                     "demo-program.a20: "},
        ArgumentCase{
            "CheckSerialOverTheProgram",
            {"--check", "--serial", "7FF8,le32", DemoProgram},
            18,
            Stream::Err,
            "The serial number at 7FF8-7FFB would overwrite the program's data at 7FF8-7FFF: choose an "
            "address the file leaves free, or give --serial-overwrite"},
        ArgumentCase{"CheckSerialOverwrite",
                     {"--check", "--serial", "7FF8,le32", "--serial-overwrite", DemoProgram},
                     0,
                     Stream::Out,
                     "demo-program.a20: "},
        ArgumentCase{"SerialOverTheProgram",
                     {"--serial", "0100,be16", "--record", "r.sqlite", "-y", "-p", NoPort, DemoProgram},
                     18,
                     Stream::Err,
                     "Serial number over the program"}),
    [](const auto& c) { return c.param.name; });

// QVR_COM9 in the environment points the name "com9" at the simulated port, so the lower-case name
// reaches the port set for COM9.
TEST_F(ProgramProcess, LowerCaseComNameIsTheComPort) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  // A copy of the test's own environment, so the added variable reaches only this program.
  test::Environment environment = test::OwnEnvironment();
  environment["QVR_COM9"] = port;
  Subprocess program = StartProgram({"--port", "com9", "--yes", DemoProgram}, environment);
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  // The simulator runs with --once, so it exits 0 after its one board.
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

// With output piped, the phases go to stderr one per line, and stdout holds the prompt, the result
// and one summary line.
TEST_F(ProgramProcess, PipedOutputIsAFewPlainLinesAndASummary) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program = StartProgram({"--port", port, "--yes", DemoProgram});
  ASSERT_EQ(program.Wait(60s), 0) << program.Err();
  // "Kernel upload (1024)" and "Program records (6)" match the 1024 kernel bytes that are sent and
  // the six records of the demo program.
  EXPECT_EQ(program.Err(),
            "Waking the device (probe)\nSync\nKernel upload (1024)\nWaiting for the erase (up to 10 s)\n"
            "Program records (6)\nEnd record\n");
  std::istringstream out(program.Out());
  std::string line;
  ASSERT_TRUE(std::getline(out, line));
  // The prompt is printed even with --yes.
  EXPECT_EQ(line, "Reset QVR before proceding");
  ASSERT_TRUE(std::getline(out, line));
  EXPECT_EQ(line, "Programming ok");
  ASSERT_TRUE(std::getline(out, line));
  // The byte count and the time vary from run to run, so only the fixed parts of the line are
  // checked.
  EXPECT_TRUE(line.starts_with("Sent ") &&
              line.find(" bytes and 6 records (6 acknowledged) in ") != line.npos &&
              line.ends_with(" s at 9600 baud"))
      << line;
  // Nothing may follow the third line.
  EXPECT_FALSE(std::getline(out, line)) << line;
}

// A good run with --quiet leaves both streams empty.
TEST_F(ProgramProcess, QuietGoodRunPrintsNothing) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program = StartProgram({"--quiet", "--port", port, "--yes", DemoProgram});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(program.Out(), "");
  EXPECT_EQ(program.Err(), "");
}

// Each line an object with an event this tool sends and that event's fields;
// the last one the result, whose exit is the process's.
void ExpectJsonRun(const std::vector<QJsonObject>& lines, int status) {
  // A failed ASSERT here returns from this helper only; with no lines there is nothing else to
  // check.
  ASSERT_FALSE(lines.empty());
  for (const QJsonObject& line : lines) {
    const std::string event = Text(line, "event");
    // Progress lines must carry numeric done and total; QJsonValue keeps every JSON number as a
    // double, hence isDouble.
    if (event == "progress") {
      EXPECT_TRUE(line.value("phase").isString() && line.value("done").isDouble() &&
                  line.value("total").isDouble())
          << QJsonDocument(line).toJson().toStdString();
    } else if (event == "message") {
      // Message lines carry what a dialog shows: its text, caption and icon.
      EXPECT_TRUE(line.value("text").isString() && line.value("caption").isString() &&
                  line.value("icon").isString())
          << QJsonDocument(line).toJson().toStdString();
    } else {
      // Any other event must be a phase or a result; an unknown event fails with its name.
      EXPECT_TRUE(event == "phase" || event == "result") << event;
    }
  }
  EXPECT_EQ(Text(lines.back(), "event"), "result");
  // -1 is the default, so a missing "exit" never equals a status of 0.
  EXPECT_EQ(lines.back().value("exit").toInt(-1), status);
}

struct JsonCase {
  std::string name;
  // Simulator options, added after "--once --quiet".
  std::vector<std::string> device;
  int status;
  std::string message;
  std::string phase;  // where the download ended
  // Records written to the device; a refused or unanswered record counts here.
  int recordsSent;
  // Records the device acknowledged, one fewer than those sent when the run stops at a record.
  int recordsAcknowledged;
  std::string detail;  // a part of the line that helps
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

// "{port}" in an expected text stands for the device's port.
std::string WithPort(std::string text, const std::string& port) {
  // Replaces only the first "{port}", six characters, with the port; a text without the marker
  // comes back unchanged.
  if (const auto at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, port);
  return text;
}

// Fixture that runs each JsonCase in a fresh directory with its own simulated device.
class JsonRun : public ProgramProcess, public testing::WithParamInterface<JsonCase> {};

TEST_P(JsonRun, EveryLineIsAnObjectAndTheLastTellsTheOutcome) {
  const JsonCase& c = GetParam();
  // Each simulated device serves one board, with the case's fault options added.
  std::vector<std::string> options{"--once", "--quiet"};
  options.insert(options.end(), c.device.begin(), c.device.end());
  Subprocess device = StartDevice(options);
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();

  // The port comes after --yes, so the reset prompt does not wait for an answer.
  Subprocess program = StartProgram({"--json", "--yes", "--port", port, DemoProgram});
  const auto status = program.Wait(60s);
  ASSERT_EQ(status, c.status) << program.Out() << program.Err();
  // In --json mode nothing goes to stderr, not even for a failed run.
  EXPECT_EQ(program.Err(), "");
  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  ExpectJsonRun(lines, c.status);
  // The result line, which ExpectJsonRun has checked to be last.
  const QJsonObject& result = lines.back();
  EXPECT_EQ(Text(result, "message"), WithPort(c.message, port));
  EXPECT_EQ(Text(result, "phase"), c.phase);
  EXPECT_EQ(Text(result, "port"), port);
  EXPECT_EQ(Text(result, "file"), DemoProgram);
  EXPECT_EQ(Text(result, "sha256"), Sha256Of(dir.Path() / DemoProgram));
  // -1 as the default tells a missing count from a count of 0.
  EXPECT_EQ(result.value("records_sent").toInt(-1), c.recordsSent);
  EXPECT_EQ(result.value("records_acknowledged").toInt(-1), c.recordsAcknowledged);
  EXPECT_TRUE(result.value("seconds").isDouble());
  // An empty expected detail matches any detail, since find("") is 0.
  EXPECT_NE(Text(result, "detail").find(c.detail), std::string::npos) << Text(result, "detail");
  // The message that ended the run comes just before the result, as the window shows it.
  ASSERT_GE(lines.size(), 2u);
  // The line before the result is the message event, with the same text as the result's message.
  EXPECT_EQ(Text(lines[lines.size() - 2], "text"), WithPort(c.message, port));
  // Only good runs compare images; a failed run stops partway.
  if (c.status == 0) {
    EXPECT_EQ(Received(), Expected());
  }
  // A failed run may leave the simulator waiting, so it is stopped before the next case.
  device.Signal(SIGTERM);
  device.Wait(10s);
}

// Sent and acknowledged counts show where a run stopped: a refused record 3 gives 3 and 2, and an
// unanswered record 2 or a hang-up after record 2 gives 2 and 1. "--kernel-stall 512" stops
// answering after 512 bytes, so byte 513 of 1024 gets no answer. "--idle-reset 20000" keeps the
// simulator from giving up before the host's 10 s have passed.
INSTANTIATE_TEST_SUITE_P(
    DeviceFaults, JsonRun,
    testing::Values(
        JsonCase{"Good", {}, 0, "Programming ok", "end-record", 6, 6, ""},
        JsonCase{"LateProbeReply", {"--answer-probe", "3"}, 0, "Programming ok", "end-record", 6, 6, ""},
        JsonCase{
            "StrayAcknowledgeAfterTheErase",
            {"--stray-byte", "06"},
            10,
            "Programming error\nQVR sent the byte 06 after the erase result, which answers nothing: it is "
            "out of step with the download. Reset it and program it again.",
            "records",
            0,
            0,
            "The device sent 06 when no answer was due"},
        JsonCase{"Silent",
                 {"--answer-probe", "0"},
                 7,
                 "No response from QVR",
                 "probe",
                 0,
                 0,
                 "No answer to 5 probes (00), 1 s each: reset the device into bootstrap mode"},
        JsonCase{"WrongSyncReply",
                 {"--sync-reply", "3C"},
                 8,
                 "Illegal response from QVR",
                 "sync",
                 0,
                 0,
                 "The sync (55) was answered with 3C, expected AA"},
        JsonCase{"NoSyncReply",
                 {"--sync-reply", "none"},
                 7,
                 "No response from QVR",
                 "sync",
                 0,
                 0,
                 "answered the probe but not the sync"},
        JsonCase{"KernelStall",
                 {"--kernel-stall", "512"},
                 7,
                 "No response from QVR",
                 "kernel",
                 0,
                 0,
                 "stopped answering at kernel byte 513 of 1024"},
        JsonCase{"EraseFailed",
                 {"--erase-reply", "55"},
                 9,
                 "Erase error",
                 "erase",
                 0,
                 0,
                 "The erase result was 55, expected AA"},
        // A device that keeps the host waiting 10 s must not give up on the host first.
        JsonCase{"NoEraseResult",
                 {"--erase-reply", "none", "--idle-reset", "20000"},
                 7,
                 "No response from QVR",
                 "erase",
                 0,
                 0,
                 "No erase result within 10 s after the kernel"},
        JsonCase{"RecordRefused",
                 {"--record-reply", "3=15"},
                 10,
                 "Programming error",
                 "records",
                 3,
                 2,
                 "Record 3 (0100-017F) was refused with 15, expected 06"},
        JsonCase{"RecordUnanswered",
                 {"--record-reply", "2=none", "--idle-reset", "20000"},
                 12,
                 "No response from target",
                 "records",
                 2,
                 1,
                 "Record 2 (0080-00FF) got no answer within 10 s"},
        JsonCase{"HangUp",
                 {"--hangup-after-record", "2"},
                 11,
                 "{port}: cannot read: the line was hung up",
                 "records",
                 2,
                 1,
                 "The line failed during \"Program records\""}),
    [](const auto& c) { return c.param.name; });

// A port that cannot be opened still ends in a well-formed JSON run and in a receipt written to
// the log.
TEST_F(ProgramProcess, JsonAndReceiptForAPortThatCannotBeOpenedSayWhy) {
  Subprocess program =
      StartProgram({"--json", "--yes", "--port", "/nonexistent/tty", "--log", "receipts.jsonl", DemoProgram});
  ASSERT_EQ(program.Wait(30s), 6) << program.Err();
  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  // Status 6 ends the run and is also the result's exit.
  ExpectJsonRun(lines, 6);
  EXPECT_EQ(Text(lines.back(), "message"), "Cannot open COM port");
  // The detail names the port's path before the system's reason.
  EXPECT_NE(Text(lines.back(), "detail").find("/nonexistent/tty: "), std::string::npos);
  std::ifstream log(dir.Path() / "receipts.jsonl");
  const std::vector<QJsonObject> receipts =
      JsonLines({std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()});
  // Exactly one receipt, although no byte reached a device.
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Text(receipts[0], "message"), "Cannot open COM port");
  // The receipt keeps the system's reason in its detail.
  EXPECT_NE(Text(receipts[0], "detail").find("No such file or directory"), std::string::npos);
}

TEST_F(ProgramProcess, JsonForAFileThatDoesNotLoad) {
  dir.Write("bad.a20", "S1050300ABCD00\r\n");
  Subprocess program = StartProgram({"--json", "--yes", "bad.a20"});
  ASSERT_EQ(program.Wait(30s), 4) << program.Err();
  const std::vector<QJsonObject> lines = JsonLines(program.Out());
  // A file that does not load still gives a JSON run whose last line is the result.
  ExpectJsonRun(lines, 4);
  EXPECT_EQ(Text(lines.back(), "message"), "Checksum error");
  EXPECT_EQ(Text(lines.back(), "detail"),
            "bad.a20:1: record 1 (address 0300): checksum is 00, the record needs 7F");
  // The hash of the file is reported even though it did not load.
  EXPECT_EQ(Text(lines.back(), "sha256"), Sha256Of(dir.Path() / "bad.a20"));
}

// `qvr-program ... | head`: the reader goes before the download ends. The
// board is still programmed and recorded, and the port closed.
TEST_F(ProgramProcess, AClosedOutputPipeEndsNeitherTheDownloadNorItsReceipt) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  Subprocess program =
      StartProgram({"--port", port, "--yes", "--json", "--log", "receipts.jsonl", DemoProgram});
  // Closes the read end of the program's stdout at once, so every later write from the program
  // goes to a pipe with no reader.
  program.CloseOut();
  ASSERT_EQ(program.Wait(60s), 0) << program.Err();
  // The device served its board fully and exited 0.
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
  std::ifstream log(dir.Path() / "receipts.jsonl");
  const std::vector<QJsonObject> receipts =
      JsonLines({std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()});
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Text(receipts[0], "result"), "programmed");
}

// Opening a FIFO for writing waits for its reader; the log is opened without
// waiting, and one nobody reads is refused before anything is sent.
TEST_F(ProgramProcess, ALogOnAFifoWithoutAReaderIsRefusedAtOnce) {
  const auto fifo = dir.Path() / "receipts.fifo";
  // A FIFO that nothing opens for reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Subprocess program =
      StartProgram({"--port", "/nonexistent/tty", "--yes", "--log", fifo.string(), DemoProgram});
  // The port given cannot be opened, which alone would end in 6, so status 2 shows the log was
  // refused first; the 5 s limit holds only if that open does not block.
  ASSERT_EQ(program.Wait(5s), 2) << program.Err();
  // The message names the FIFO and says that it needs a reader first.
  EXPECT_EQ(program.Err(), "Cannot open the log " + fifo.string() +
                               ": nothing reads from it (a FIFO needs its reader first)\n");
}

// File names on Linux are bytes: one that is not valid UTF-8 loads, whatever
// the locale.
TEST_F(ProgramProcess, AFileNameThatIsNotUtf8Loads) {
  // The byte 0xE9 followed by '.' is not a valid UTF-8 sequence.
  const std::string latin1 = "caf\xE9.a20";
  std::filesystem::copy_file(dir.Path() / DemoProgram, dir.Path() / latin1);
  // Run once in the C locale and once in a UTF-8 locale; the file must load in both.
  for (const char* locale : {"C", "C.UTF-8"}) {
    test::Environment environment = test::OwnEnvironment();
    environment["LC_ALL"] = locale;
    // --check with the kernel named too, so both files are loaded without a port.
    Subprocess program = StartProgram({"--check", "--kernel", KernelFileName, latin1}, environment);
    EXPECT_EQ(program.Wait(30s), 0) << locale << ": " << program.Out() << program.Err();
  }
}

}  // namespace
}  // namespace qvr
