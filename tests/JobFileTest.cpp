// Job files as a technician or a bench's setup writes them: a table of good
// jobs and what they stand for, and of broken ones with the message each gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "job/JobFile.h"
#include "job/JobRules.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// A job's slots, as JSON, around `slots`; the files it names are in the job's folder.
std::string JobText(const std::string& slots, const std::string& more = "") {
  // `more` is spliced in before "slots" and must end in a comma and space, such as R"("lot": 117,
  // )". With empty `slots`, the text ends in "slots": []}. NoSlots relies on that ending, and
  // SlotsNotAList replaces the "[]" found at the first '[' with "{}".
  return R"({"name": "Door controller", "program": "door.a20", "kernel": "Velkor.a20", "log": "receipts.jsonl", )" +
         more + R"("slots": [)" + slots + "]}";
}

// Each test gets a fresh temporary folder holding the program and kernel files that every good job
// names, and an empty kernels subfolder.
class JobFile : public testing::Test {
 protected:
  void SetUp() override {
    // One line of text serves as both the program and the kernel file; the job reader only has to
    // find them present and readable.
    dir.Write("door.a20", "S9030000FC\r\n");
    dir.Write("Velkor.a20", "S9030000FC\r\n");
    // kernels lets "./kernels/../door.a20" resolve, and it gives KernelIsAFolder an entry that
    // exists but is not a regular file.
    fs::create_directory(dir.Path() / "kernels");
  }

  // It has no trailing slash, so expectations append "/door.a20" and the like directly.
  std::string Folder() const { return dir.Path().string(); }

  // `text` with FOLDER standing for the job's folder.
  std::string InFolder(std::string text) const {
    // Each pass searches from the start again and replaces one "FOLDER", which is 6 characters
    // long, until none is left.
    for (std::size_t at; (at = text.find("FOLDER")) != std::string::npos;) text.replace(at, 6, Folder());
    return text;
  }

  // Writes `text` as door.qvrjob in the folder, replacing any earlier copy, and reads it back.
  // Relative paths therefore resolve against this folder, and error messages begin with this
  // file's path.
  std::optional<Job> Read(const std::string& text, std::string& error) const {
    return ReadJob(dir.Write("door.qvrjob", text).string(), error);
  }

  test::TempDir dir;
};

struct GoodCase {
  std::string name;
  std::string text;
  std::vector<JobSlot> slots;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// Mixing the fixture with the parameter interface gives each case its own folder and files.
class GoodJob : public JobFile, public testing::WithParamInterface<GoodCase> {};

// Every good case shares the job's name and files, so only the slots differ. Paths come back
// absolute and normalised: "./kernels/../door.a20" and "kernels\\..\\door.a20" both become
// Folder() + "/door.a20". Ports stay exactly as written, so "com1" keeps its case.
TEST_P(GoodJob, IsReadWithItsPathsFromTheJobsFolder) {
  std::string error;
  const auto job = Read(GetParam().text, error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(*job, (Job{.name = "Door controller",
                       .program = Folder() + "/door.a20",
                       .kernel = Folder() + "/Velkor.a20",
                       .log = Folder() + "/receipts.jsonl",
                       .slots = GetParam().slots}));
}

// Instances are named by their name field, so these names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Jobs, GoodJob,
    testing::Values(
        GoodCase{"OneSlot", JobText(R"({"name": "A1", "port": "/dev/ttyUSB0"})"), {{"A1", "/dev/ttyUSB0"}}},
        GoodCase{"EveryPortForm",
                 JobText(R"({"name": "A1", "port": "COM2"}, {"name": "A2", "port": "usb:FT5XK2QA"},
                             {"name": "B1", "port": "tcp://bench-box:7001"},
                             {"name": "B2", "port": "rfc2217://[::1]:7002"},
                             {"name": "B3", "port": "socket://bench-box:7003"},
                             {"name": "B4", "port": "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"})"),
                 {{"A1", "COM2"},
                  {"A2", "usb:FT5XK2QA"},
                  {"B1", "tcp://bench-box:7001"},
                  {"B2", "rfc2217://[::1]:7002"},
                  {"B3", "socket://bench-box:7003"},
                  {"B4", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"}}},
        GoodCase{"ComPortsInAnyCase",
                 JobText(R"({"name": "A1", "port": "com1"}, {"name": "A2", "port": "Com256"})"),
                 {{"A1", "com1"}, {"A2", "Com256"}}},
        GoodCase{"PathsThroughSubfolders",
                 R"({"name": "Door controller", "program": "./kernels/../door.a20", "kernel": "Velkor.a20",
                     "log": "receipts.jsonl", "slots": [{"name": "A1", "port": "COM1"}]})",
                 {{"A1", "COM1"}}},
        GoodCase{"PathsWrittenOnWindows",
                 R"({"name": "Door controller", "program": "kernels\\..\\door.a20", "kernel": ".\\Velkor.a20",
                     "log": "receipts.jsonl", "slots": [{"name": "A1", "port": "COM1"}]})",
                 {{"A1", "COM1"}}}),
    [](const auto& c) { return c.param.name; });

struct BrokenCase {
  std::string name;
  std::string text;
  std::string message;  // after "FOLDER/door.qvrjob: "; FOLDER stands for the job's folder here and in `text`
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenJob : public JobFile, public testing::WithParamInterface<BrokenCase> {};

// The read must fail, and the error is the job file's path, ": ", then the message. FOLDER is
// replaced in both the job text and the expected message before they are compared.
TEST_P(BrokenJob, IsRefusedWithWhatToChange) {
  std::string error;
  EXPECT_FALSE(Read(InFolder(GetParam().text), error));
  EXPECT_EQ(error, Folder() + "/door.qvrjob: " + InFolder(GetParam().message));
}

// This is the message for a port that matches no known form. UnknownPortForm and ComWithoutNumber
// share it, while COM numbers out of range or with a leading zero get their own hints.
constexpr char PortForms[] =
    "use a device path (/dev/ttyUSB0), COM1..COM256, tcp://HOST:PORT, rfc2217://HOST:PORT or usb:SERIAL (the "
    "serial number of a USB adapter, as qvr-program --list-ports shows it)";

INSTANTIATE_TEST_SUITE_P(
    Jobs, BrokenJob,
    testing::Values(
        BrokenCase{"NotJson",
                   R"({"name": "Door controller",)"
                   "\n"
                   R"(  "program" "door.a20"})",
                   "line 2, column 13: missing name separator: a job file is JSON (see man qvr-station)"},
        BrokenCase{"NotAnObject", R"(["door.a20"])",
                   "a job file holds one JSON object (see man qvr-station)"},
        BrokenCase{"MissingProgram",
                   R"({"name": "Door controller", "kernel": "Velkor.a20", "log": "receipts.jsonl",
                       "slots": [{"name": "A1", "port": "COM1"}]})",
                   "the job has no \"program\": see man qvr-station for a job's keys"},
        BrokenCase{"ProgramNotThere",
                   R"({"name": "Door controller", "program": "dor.a20", "kernel": "Velkor.a20",
                       "log": "receipts.jsonl", "slots": [{"name": "A1", "port": "COM1"}]})",
                   "the program file FOLDER/dor.a20 cannot be read: No such file or directory"},
        BrokenCase{"KernelIsAFolder",
                   R"({"name": "Door controller", "program": "door.a20", "kernel": "kernels",
                       "log": "receipts.jsonl", "slots": [{"name": "A1", "port": "COM1"}]})",
                   "the kernel file FOLDER/kernels cannot be read: it is not a regular file"},
        BrokenCase{"EmptyName",
                   R"({"name": "", "program": "door.a20", "kernel": "Velkor.a20", "log": "receipts.jsonl",
                       "slots": [{"name": "A1", "port": "COM1"}]})",
                   "the job has no name: give it one, the tiles' window shows it"},
        BrokenCase{"NameNotText", JobText(R"({"name": 1, "port": "COM1"})"),
                   "\"name\" of slot 1 must be text"},
        BrokenCase{
            "MisspeltKey", JobText(R"({"name": "A1", "port": "COM1"})", R"("kernal": "K.a20", )"),
            "unknown key \"kernal\" in the job; it has name, program, kernel, log, slots, record, serial, "
            "serial_start, serial_overwrite, station, layout, reject, lot, quantity, alarm_after, locked, "
            "scan"},
        BrokenCase{"SlotsNotAList", JobText("").replace(JobText("").find('['), 2, "{}"),
                   "\"slots\" must be a list of slots, each {\"name\", \"port\"}"},
        BrokenCase{"NoSlots", JobText(""), "the job has no slots: give it one slot for each fixture"},
        BrokenCase{"SlotWithoutPort", JobText(R"({"name": "A1", "port": "COM1"}, {"name": "A2"})"),
                   "slot 2 has no \"port\": see man qvr-station for a job's keys"},
        BrokenCase{"SlotNotAnObject", JobText(R"("COM1")"), "slot 1 must be an object {\"name\", \"port\"}"},
        BrokenCase{"UnknownPortForm", JobText(R"({"name": "A1", "port": "ttyUSB0"})"),
                   "slot \"A1\": \"ttyUSB0\" is not a port: " + std::string(PortForms)},
        BrokenCase{"ComZero", JobText(R"({"name": "A1", "port": "COM0"})"),
                   "slot \"A1\": \"COM0\" is not a port: the PC's serial ports are COM1 to COM256"},
        BrokenCase{"ComPastTheLast", JobText(R"({"name": "A1", "port": "COM257"})"),
                   "slot \"A1\": \"COM257\" is not a port: the PC's serial ports are COM1 to COM256"},
        BrokenCase{"ComWithALeadingZero", JobText(R"({"name": "A1", "port": "COM01"})"),
                   "slot \"A1\": \"COM01\" is not a port: write COM1"},
        BrokenCase{"ComWithoutNumber", JobText(R"({"name": "A1", "port": "COM"})"),
                   "slot \"A1\": \"COM\" is not a port: " + std::string(PortForms)},
        BrokenCase{
            "NetworkPortWithoutNumber", JobText(R"({"name": "A1", "port": "tcp://bench-box"})"),
            "slot \"A1\": tcp://bench-box: malformed network port, expected tcp://HOST:PORT (an IPv6 host in "
            "brackets)"},
        BrokenCase{
            "UsbWithoutSerial", JobText(R"({"name": "A1", "port": "usb:"})"),
            "slot \"A1\": usb: needs the serial number of the USB adapter, as qvr-program --list-ports "
            "shows it"},
        BrokenCase{"SerialWithoutRecord",
                   JobText(R"({"name": "A1", "port": "COM1"})", R"("serial": "7FF0,le32", )"),
                   "\"serial\" needs \"record\": name the record that keeps the line's boards"},
        BrokenCase{"SerialStartNotANumber",
                   JobText(R"({"name": "A1", "port": "COM1"})",
                           R"("record": "line.sqlite", "serial": "7FF0,le32", "serial_start": "1000", )"),
                   "\"serial_start\" of the job must be a whole number"},
        BrokenCase{"SerialStartBelowZero",
                   JobText(R"({"name": "A1", "port": "COM1"})",
                           R"("record": "line.sqlite", "serial": "7FF0,le32", "serial_start": -1, )"),
                   "\"serial_start\" needs a number from 0 to 4294967295 for le32, got -1"},
        BrokenCase{"SerialStartPastTheFormat",
                   JobText(R"({"name": "A1", "port": "COM1"})",
                           R"("record": "line.sqlite", "serial": "7FF0,le16", "serial_start": 65536, )"),
                   "\"serial_start\" needs a number from 0 to 65535 for le16, got 65536"},
        BrokenCase{"LineFeedInASlotsName",
                   JobText(R"({"name": "A1", "port": "COM1"}, {"name": "A2\nPASS", "port": "COM2"})"),
                   "the name of slot 2 holds a control character (U+000A): write it as one line of printable "
                   "text"},
        BrokenCase{"NulInAPort", JobText(R"({"name": "A1", "port": "/dev/ttyUSB0\u0000x"})"),
                   "the port of slot 1 holds a control character (U+0000): write it as one line of printable "
                   "text"},
        BrokenCase{
            "ControlInTheJobsName",
            R"({"name": "Door\u0085controller", "program": "door.a20", "kernel": "Velkor.a20",
                       "log": "receipts.jsonl", "slots": [{"name": "A1", "port": "COM1"}]})",
            "the job's name holds a control character (U+0085): write it as one line of printable text"},
        BrokenCase{"ControlInTheStation",
                   JobText(R"({"name": "A1", "port": "COM1"})",
                           R"("record": "line.sqlite", "station": "bench\t3", )"),
                   "\"station\" holds a control character (U+0009): write it as one line of printable text"},
        BrokenCase{
            "OneServerByTwoNames", JobText(R"({"name": "A1", "port": "tcp://localhost:7001"},
                              {"name": "A2", "port": "rfc2217://127.0.0.1:07001"})"),
            "slots \"A1\" and \"A2\" have the same port rfc2217://127.0.0.1:07001: one port serves one "
            "slot"},
        BrokenCase{
            "OneServerInTwoCases", JobText(R"({"name": "A1", "port": "tcp://Bench-Box:7001"},
                              {"name": "A2", "port": "tcp://bench-box:7001"})"),
            "slots \"A1\" and \"A2\" have the same port tcp://bench-box:7001: one port serves one slot"},
        BrokenCase{"LayoutNotRowsByColumns",
                   JobText(R"({"name": "A1", "port": "COM1"})", R"("layout": "2 by 4", )"),
                   "\"layout\" of the job must be ROWSxCOLUMNS, such as \"2x4\", got \"2 by 4\""},
        BrokenCase{"LayoutWithNoRows", JobText(R"({"name": "A1", "port": "COM1"})", R"("layout": "0x4", )"),
                   "\"layout\" of the job must be ROWSxCOLUMNS, such as \"2x4\", got \"0x4\""},
        BrokenCase{
            "LayoutTooSmall",
            JobText(R"({"name": "A1", "port": "COM1"}, {"name": "A2", "port": "COM2"},
                              {"name": "A3", "port": "COM3"})",
                    R"("layout": "1x2", )"),
            "\"layout\" 1x2 has room for 2 fixtures and the job has 3 slots: give it more rows or columns"},
        BrokenCase{"QuantityWithoutLot", JobText(R"({"name": "A1", "port": "COM1"})", R"("quantity": 100, )"),
                   "\"quantity\" needs \"lot\": name the order the boards are for"},
        BrokenCase{"QuantityZero",
                   JobText(R"({"name": "A1", "port": "COM1"})", R"("lot": "2024-117", "quantity": 0, )"),
                   "\"quantity\" of the job must be a whole number from 1"},
        BrokenCase{"AlarmAfterAFraction",
                   JobText(R"({"name": "A1", "port": "COM1"})", R"("alarm_after": 2.5, )"),
                   "\"alarm_after\" of the job must be a whole number from 1"},
        BrokenCase{"LockedAsText", JobText(R"({"name": "A1", "port": "COM1"})", R"("locked": "yes", )"),
                   "\"locked\" of the job must be true or false"},
        BrokenCase{"LotNotText", JobText(R"({"name": "A1", "port": "COM1"})", R"("lot": 117, )"),
                   "\"lot\" of the job must be text"},
        BrokenCase{
            "SlotNamedTwice",
            JobText(R"({"name": "A1", "port": "/dev/ttyUSB0"}, {"name": "A1", "port": "/dev/ttyUSB1"})"),
            "two slots are named \"A1\": give each slot a name of its own"},
        BrokenCase{
            "PortTwice",
            JobText(R"({"name": "A1", "port": "usb:FT5XK2QA"}, {"name": "A2", "port": "usb:FT5XK2QA"})"),
            "slots \"A1\" and \"A2\" have the same port usb:FT5XK2QA: one port serves one slot"},
        BrokenCase{"OneComPortInTwoCases",
                   JobText(R"({"name": "A1", "port": "com1"}, {"name": "A2", "port": "COM1"})"),
                   "slots \"A1\" and \"A2\" have the same port COM1: one port serves one slot"},
        BrokenCase{
            "OnePortByTwoNames", JobText(R"({"name": "A1", "port": "FOLDER/door.a20"},
                               {"name": "A2", "port": "FOLDER/kernels/../door.a20"})"),
            "slots \"A1\" and \"A2\" have the same port FOLDER/kernels/../door.a20: one port serves one "
            "slot"}),
    [](const auto& c) { return c.param.name; });

// One `error` string serves every read below; it is only looked at when a read fails.
TEST_F(JobFile, KeepsARecordAndSerialNumbersAsQvrProgramTakesThem) {
  std::string error;
  const auto job = Read(JobText(R"({"name": "A1", "port": "COM1"})",
                                R"("record": "line.sqlite", "serial": "7FF0,le32", "serial_start": 1000,
                                   "serial_overwrite": true, "station": "bench-3", )"),
                        error);
  ASSERT_TRUE(job) << error;
  // A record given as a file name is joined to the job's folder, like program and log.
  EXPECT_EQ(job->record, Folder() + "/line.sqlite");
  EXPECT_EQ(job->serial, "7FF0,le32");
  EXPECT_EQ(job->serialStart, 1000);
  EXPECT_TRUE(job->serialOverwrite);
  EXPECT_EQ(job->station, "bench-3");
  const auto server = Read(
      JobText(R"({"name": "A1", "port": "COM1"})", R"("record": "postgresql://line@db/boards", )"), error);
  ASSERT_TRUE(server) << error;
  EXPECT_EQ(server->record, "postgresql://line@db/boards");
  EXPECT_TRUE(server->serial.empty());
  const auto shortScheme =
      Read(JobText(R"({"name": "A1", "port": "COM1"})", R"("record": "postgres://line@db/boards", )"), error);
  ASSERT_TRUE(shortScheme) << error;
  EXPECT_EQ(shortScheme->record, "postgres://line@db/boards") << "a server, not a file beside the job";
}

// Zero is a valid start, so the lower bound is inclusive. quantity and alarm_after, by contrast,
// must start from 1.
TEST_F(JobFile, ASeriesMayStartAtZeroAsOnTheCommandLine) {
  std::string error;
  const auto job = Read(JobText(R"({"name": "A1", "port": "COM1"})",
                                R"("record": "line.sqlite", "serial": "7FF0,le16", "serial_start": 0, )"),
                        error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->serialStart, 0);
}

// A second name of a file, made before or not yet: a hard link, a folder
// reached through a symbolic link.
TEST_F(JobFile, FilesOfTheirOwnAreToldByWhatTheyAreNotByTheirNames) {
  // The hard link makes receipts-link.jsonl a second name for door.a20, so "program" and "log"
  // clash although their names differ.
  fs::create_hard_link(dir.Path() / "door.a20", dir.Path() / "receipts-link.jsonl");
  // "here" links back to the folder itself. SetUp never creates receipts.jsonl, so the second case
  // needs the check to match a file not yet made, reached through the linked folder.
  fs::create_directory_symlink(dir.Path(), dir.Path() / "here");
  // Each pair gives the extra keys and the expected message. The message names the earlier key
  // first and quotes the later key's path, joined to the folder as written.
  const std::pair<std::string, std::string> cases[] = {
      {R"("log": "receipts-link.jsonl", )",
       "\"program\" and \"log\" are one file, FOLDER/receipts-link.jsonl: give each its own file"},
      {R"("log": "receipts.jsonl", "record": "here/receipts.jsonl", )",
       "\"log\" and \"record\" are one file, FOLDER/here/receipts.jsonl: give each its own file"},
      {R"("log": "receipts.jsonl", "record": "here/Velkor.a20", )",
       "\"kernel\" and \"record\" are one file, FOLDER/here/Velkor.a20: give each its own file"}};
  for (const auto& [files, message] : cases) {
    std::string error;
    // The text is built here, not with JobText, because each case supplies its own "log" key.
    EXPECT_FALSE(
        ReadJob(dir.Write("door.qvrjob",
                          R"({"name": "Door controller", "program": "door.a20", "kernel": "Velkor.a20", )" +
                              files + R"("slots": [{"name": "A1", "port": "COM1"}]})")
                    .string(),
                error));
    EXPECT_EQ(error, Folder() + "/door.qvrjob: " + InFolder(message));
  }
}

// The line's keys: how the fixtures stand, where failed boards go, the lot
// and its quantity, the alarm, the lock and the scanned labels.
TEST_F(JobFile, KeepsTheLinesKeysAndWritesThemBack) {
  // Two slots in a 2x4 layout leave room to spare, so the layout check passes.
  std::string error;
  const auto job = Read(JobText(R"({"name": "A1", "port": "COM1"}, {"name": "A2", "port": "COM2"})",
                                R"("layout": "2x4", "reject": "red tray", "lot": "2024-117", "quantity": 250,
                                   "alarm_after": 3, "locked": true, "scan": true, )"),
                        error);
  ASSERT_TRUE(job) << error;
  // The text "2x4" is parsed into 2 rows and 4 columns.
  EXPECT_EQ(job->layout, (JobLayout{.rows = 2, .columns = 4}));
  EXPECT_EQ(job->reject, "red tray");
  EXPECT_EQ(job->lot, "2024-117");
  EXPECT_EQ(job->quantity, 250);
  EXPECT_EQ(job->alarmAfter, 3);
  EXPECT_TRUE(job->locked);
  EXPECT_TRUE(job->scan);
  const std::string file = Folder() + "/again.qvrjob";
  // The round trip must give back an equal Job, and the layout must go back to the file in its
  // ROWSxCOLUMNS text form, not as numbers.
  ASSERT_TRUE(WriteJob(*job, file, error)) << error;
  const auto again = ReadJob(file, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *job);
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find(R"("layout": "2x4")"), std::string::npos) << text;

  // This second write overwrites the same file. A job without the line's keys must write none of
  // them, so defaults such as false or zero never appear in the file.
  const auto plain = Read(JobText(R"({"name": "A1", "port": "COM1"})"), error);
  ASSERT_TRUE(plain) << error;
  ASSERT_TRUE(WriteJob(*plain, file, error)) << error;
  std::ifstream written(file);
  const std::string plainText{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
  for (const char* key : {"layout", "reject", "lot", "quantity", "alarm_after", "locked", "scan"})
    EXPECT_EQ(plainText.find(std::string("\"") + key + "\""), std::string::npos)
        << key << " in " << plainText;
}

// A COMn pointed at an adapter not plugged in, or at a malformed address, is
// a slot's port that cannot be opened yet, not a broken job.
TEST_F(JobFile, OpensWhenTheDeviceOfACOMnCannotBeFoundYet) {
  // The third argument, 1, overwrites any existing value. COM7 points at a USB serial that is not
  // present and COM8 at a tcp address without a port, while COM9 has no variable at all. The read
  // must still succeed, because these are only found to be wrong when a port is opened.
  setenv("QVR_COM7", "usb:NOT-PLUGGED-IN", 1);
  setenv("QVR_COM8", "tcp://bench-box", 1);
  std::string error;
  const auto job = Read(JobText(R"({"name": "A1", "port": "COM7"}, {"name": "A2", "port": "COM8"},
                                   {"name": "A3", "port": "COM9"})"),
                        error);
  // The variables are cleared before any check, so a failure cannot leave them set for later tests
  // in this process.
  unsetenv("QVR_COM7");
  unsetenv("QVR_COM8");
  EXPECT_TRUE(job) << error;
}

// A job file that cannot be opened gets "Cannot read the job", its path and the system's reason,
// not the "path: " prefix used for faults in a file's contents.
TEST_F(JobFile, ThatIsNotThereSaysSo) {
  std::string error;
  EXPECT_FALSE(ReadJob(Folder() + "/none.qvrjob", error));
  EXPECT_EQ(error, "Cannot read the job " + Folder() + "/none.qvrjob: No such file or directory");
}

// The log is already absolute and must be written back unchanged.
TEST_F(JobFile, IsWrittenWithItsPathsRelativeToItsFolderAndReadBackTheSame) {
  const Job job{.name = "Door controller",
                .program = Folder() + "/door.a20",
                .kernel = Folder() + "/Velkor.a20",
                .log = "/var/log/qvr/receipts.jsonl",
                .slots = {{"A1", "usb:FT5XK2QA"}, {"A2", "rfc2217://bench-box:7001"}}};
  // The job lives in the kernels subfolder, so Folder() + "/Velkor.a20" lies outside the job's
  // folder.
  const std::string file = Folder() + "/kernels/door.qvrjob";
  // Reading back checks that the program file can be read, so a copy must exist beside the job in
  // kernels.
  fs::copy_file(dir.Path() / "door.a20", dir.Path() / "kernels" / "door.a20");
  Job inFolder = job;
  inFolder.program = Folder() + "/kernels/door.a20";
  std::string error;
  ASSERT_TRUE(WriteJob(inFolder, file, error)) << error;
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The program, inside the job's folder, is written relative as "door.a20". The kernel, outside
  // it, stays absolute rather than becoming "../Velkor.a20".
  EXPECT_NE(text.find(R"("program": "door.a20")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("kernel": ")" + Folder() + R"(/Velkor.a20")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("log": "/var/log/qvr/receipts.jsonl")"), std::string::npos) << text;
  const auto read = ReadJob(file, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, inFolder);
}

// The test is skipped, with the reason that Missing returns, when the small disk cannot be set up.
// It checks that a write failing for lack of space reports it and leaves the earlier file byte for
// byte as it was, so the old text must not be replaced before the new text is fully stored.
TEST(JobOnAFullDisk, IsNotWrittenAndTheJobBeforeStays) {
  if (const std::string missing = test::SmallDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const test::SmallDisk disk;
  const std::string file = (disk.Path() / "door.qvrjob").string();
  Job job{.name = "Door controller",
          .program = "/srv/door.a20",
          .kernel = "/srv/Velkor.a20",
          .log = "/srv/receipts.jsonl",
          .slots = {{"A1", "COM1"}}};
  std::string error;
  ASSERT_TRUE(WriteJob(job, file, error)) << error;
  std::ifstream before(file);
  const std::string written{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
  disk.Fill();
  // The extra 1999 slots make the new text larger than the room left. They all reuse COM1, and the
  // expected error shows that WriteJob reports the full disk, not the shared port.
  for (int slot = 2; slot <= 2000; ++slot) job.slots.push_back({"A" + std::to_string(slot), "COM1"});
  EXPECT_FALSE(WriteJob(job, file, error));
  EXPECT_EQ(error, "Cannot write the job " + file + ": No space left on device");
  std::ifstream after(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), written);
}

// The folder "none" does not exist. Only the prefix is checked, since the reason comes from the
// system.
TEST_F(JobFile, ThatCannotBeWrittenSaysWhy) {
  std::string error;
  EXPECT_FALSE(WriteJob(Job{}, Folder() + "/none/door.qvrjob", error));
  EXPECT_TRUE(error.starts_with("Cannot write the job " + Folder() + "/none/door.qvrjob: ")) << error;
}

}  // namespace
}  // namespace qvr
