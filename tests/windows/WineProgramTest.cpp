// qvr-program.exe under wine, its COM1 a simulated device's pseudo-terminal,
// held to what qvr-program does on Linux with the same device and files: the
// same exit status, the same words, the same bytes on the wire.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/FileDescriptor.h"
#include "images/LoadHexFile.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TempDir.h"
#include "tests/windows/Wine.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr char Demo[] = "demo-program.a20";
constexpr auto RunTimeout = 60s;

enum class Build { Windows, Linux };

std::string BuildName(Build build) { return build == Build::Windows ? "qvr-program.exe" : "qvr-program"; }

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run printed, as Linux prints it: a Windows console program ends
// its lines with CR LF.
std::string Lines(std::string text) {
  std::erase(text, '\r');
  return text;
}

// `text` with CR LF line ends, as a Windows editor saves it.
std::string WithCrLf(std::string text) {
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.insert(at, "\r");
  return text;
}

struct RunResult {
  std::optional<int> status;
  std::string out;
  std::string err;
  std::optional<int> device;  // the simulator's verdict on the session
};

class WineProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = Wine::Missing()) GTEST_SKIP() << *missing;
    std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES) / KernelFileName,
                               dir.Path() / KernelFileName);
    std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES) / Demo, dir.Path() / Demo);
    Wine::Prefix();
  }

  // The port each build is given names one device: wine's COM1 is the link.
  std::vector<std::string> Command(Build build, std::vector<std::string> arguments) const {
    const bool windows = build == Build::Windows;
    arguments.insert(arguments.begin(), {"--port", windows ? "COM1" : Wine::ComLink()});
    if (windows) return Wine::Command(QVR_WINDOWS_PROGRAM, arguments);
    arguments.insert(arguments.begin(), QVR_PROGRAM);
    return arguments;
  }

  Subprocess Start(Build build, const std::vector<std::string>& argv) const {
    Environment environment = build == Build::Windows ? Wine::Prefix().Env() : OwnEnvironment();
    return Subprocess(argv, {.directory = dir.Path(), .environment = std::move(environment)});
  }

  // A device for one session on the link, which records what it received
  // under `name`.
  Subprocess StartDevice(const std::string& name, const std::vector<std::string>& options) const {
    std::vector<std::string> argv{QVR_SIM,       "--once",
                                  "--link",      Wine::ComLink(),
                                  "--image-out", (dir.Path() / (name + ".image")).string(),
                                  "--wire-out",  (dir.Path() / (name + ".wire")).string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return Subprocess(argv, {.directory = dir.Path(), .forwardErrors = true});
  }

  // The device has made its link once it says where it is.
  static bool Ready(Subprocess& device) { return device.ReadLine(10s).starts_with("qvr-sim: device on "); }

  // `arguments` run by `build` against a device playing `options`; a device
  // that did not end its session by itself is stopped once the tool is done.
  RunResult Program(Build build, const std::vector<std::string>& options,
                    const std::vector<std::string>& arguments) {
    const std::string name = BuildName(build);
    Subprocess device = StartDevice(name, options);
    EXPECT_TRUE(Ready(device));
    Subprocess program = Start(build, Command(build, arguments));
    RunResult run{
        .status = program.Wait(RunTimeout), .out = Lines(program.Out()), .err = Lines(program.Err())};
    run.device = device.Wait(5s);
    return run;
  }

  // What the device `name` recorded: "image" or "wire".
  std::vector<std::uint8_t> Received(const std::string& name, const char* what) const {
    return FileBytes(dir.Path() / (name + "." + what));
  }

  std::string DemoText() const {
    const std::vector<std::uint8_t> demo = FileBytes(dir.Path() / Demo);
    return {demo.begin(), demo.end()};
  }

  std::vector<std::uint8_t> Expected(const std::string& file) const {
    Image image;
    EXPECT_EQ(LoadHexFile((dir.Path() / file).string(), image, 0), LoadResult::Loaded);
    return {image.begin(), image.end()};
  }

  // The words of a run without what differs by build and run: the port's
  // name and the time the download took.
  std::string Words(const std::string& text) const {
    const std::regex port(std::regex_replace(Wine::ComLink(), std::regex("[.]"), "\\.") + "|COM1");
    return std::regex_replace(std::regex_replace(text, port, "PORT"), std::regex(" in [0-9.]+ s;"),
                              " in T s;");
  }

  TempDir dir;
};

// The demo program as shipped, and with the CR LF line ends a Windows editor
// gives it: the device receives the same bytes from either build.
class FileProgramsTheDevice : public WineProgram, public testing::WithParamInterface<const char*> {};

TEST_P(FileProgramsTheDevice, AsOnLinux) {
  const std::string file = GetParam();
  if (file != Demo) dir.Write(file, WithCrLf(DemoText()));
  const RunResult windows = Program(Build::Windows, {}, {"--yes", file});
  ASSERT_EQ(windows.status, 0) << windows.out << windows.err;
  EXPECT_NE(windows.out.find("Programming ok\n"), std::string::npos) << windows.out;
  EXPECT_EQ(windows.device, 0) << "the device saw a whole, valid session";
  EXPECT_EQ(Received(BuildName(Build::Windows), "image"), Expected(file));

  const RunResult linux = Program(Build::Linux, {}, {"--yes", file});
  ASSERT_EQ(linux.status, 0) << linux.err;
  EXPECT_EQ(Received(BuildName(Build::Windows), "wire"), Received(BuildName(Build::Linux), "wire"))
      << "the same bytes on the wire";
}

INSTANTIATE_TEST_SUITE_P(LineEnds, FileProgramsTheDevice, testing::Values(Demo, "crlf-program.a20"),
                         [](const auto& file) { return std::string(file.param == Demo ? "Lf" : "CrLf"); });

struct DeviceFault {
  const char* label;
  std::vector<std::string> options;
  int status;
};

void PrintTo(const DeviceFault& fault, std::ostream* out) { *out << fault.label; }

class FaultyDevice : public WineProgram, public testing::WithParamInterface<DeviceFault> {};

TEST_P(FaultyDevice, EndsWithTheStatusAndWordsOfLinux) {
  std::vector<std::string> options = GetParam().options;
  // The session ends soon after the tool gives up.
  options.insert(options.end(), {"--idle-reset", "2500"});
  const RunResult windows = Program(Build::Windows, options, {"--yes", Demo});
  const RunResult linux = Program(Build::Linux, options, {"--yes", Demo});
  EXPECT_EQ(windows.status, GetParam().status) << windows.err;
  EXPECT_EQ(linux.status, GetParam().status) << linux.err;
  EXPECT_EQ(Words(windows.err), Words(linux.err));
  EXPECT_EQ(Words(windows.out), Words(linux.out));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyDevice,
                         testing::Values(DeviceFault{"Silent", {"--answer-probe", "0"}, 7},
                                         DeviceFault{"WrongSyncReply", {"--sync-reply", "12"}, 8},
                                         DeviceFault{"EraseError", {"--erase-reply", "0F"}, 9},
                                         DeviceFault{"RefusedRecord", {"--record-reply", "2=15"}, 10}),
                         [](const auto& fault) { return std::string(fault.param.label); });

// Files the loader must read byte for byte: Windows' text mode would drop
// each CR and end the data at the first 0x1A. The name is checked in a
// folder of its own, so that a wide name reaches the file too.
struct FileCase {
  const char* label;
  const char* name;
  std::string head;  // before the demo program's text
  std::string tail;  // after it
  bool crlf = false;
};

void PrintTo(const FileCase& file, std::ostream* out) { *out << file.label; }

class ProgramFile : public WineProgram, public testing::WithParamInterface<FileCase> {};

TEST_P(ProgramFile, ChecksAsOnLinux) {
  const FileCase& file = GetParam();
  const std::string text = file.head + DemoText() + file.tail;
  dir.Write(file.name, file.crlf ? WithCrLf(text) : text);

  const std::vector<std::string> check{"--check", file.name};
  Subprocess windows = Start(Build::Windows, Wine::Command(QVR_WINDOWS_PROGRAM, check));
  std::vector<std::string> linuxCheck{QVR_PROGRAM};
  linuxCheck.insert(linuxCheck.end(), check.begin(), check.end());
  Subprocess linux = Start(Build::Linux, linuxCheck);
  const auto linuxStatus = linux.Wait(RunTimeout);
  EXPECT_EQ(windows.Wait(RunTimeout), linuxStatus) << windows.Err();
  EXPECT_EQ(Lines(windows.Out()), linux.Out());
  EXPECT_EQ(Lines(windows.Err()), linux.Err());
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramFile,
                         testing::Values(FileCase{"CrLf", "crlf.a20", "", "", true},
                                         FileCase{"EndOfDataAfterTheEndRecord", "after.a20", "",
                                                  "\x1A"
                                                  "S1 no record\r\n"},
                                         FileCase{"EndOfDataBeforeTheEndRecord", "before.a20", "\x1A", ""},
                                         FileCase{"EndOfDataInARecord", "inside.a20",
                                                  "S1050000\x1A"
                                                  "00\n",
                                                  ""},
                                         FileCase{"WideName", "\xC3\x84.a20", "", ""}),
                         [](const auto& file) { return std::string(file.param.label); });

TEST_F(WineProgram, CtrlCClosesThePortAndTheNextRunProgramsTheDevice) {
  Subprocess slow = StartDevice("slow", {"--reply-delay", "2", "--idle-reset", "2000"});
  ASSERT_TRUE(Ready(slow));
  Subprocess stopped = Start(Build::Windows, Command(Build::Windows, {"--yes", Demo}));
  ASSERT_TRUE(stopped.WaitForOutput("Kernel upload", 20s)) << stopped.Out() << stopped.Err();
  stopped.Signal(SIGINT);
  EXPECT_EQ(stopped.Wait(10s), 130) << stopped.Err();
  EXPECT_NE(Lines(stopped.Err()).find("Interrupted; COM1 closed\nReset the device into bootstrap mode"),
            std::string::npos)
      << stopped.Err();
  EXPECT_EQ(slow.Wait(10s), 1) << "the device saw the session cut short";

  const RunResult next = Program(Build::Windows, {}, {"--yes", Demo});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Received(BuildName(Build::Windows), "image"), Expected(Demo));
}

// A device behind ser2net on 127.0.0.1, reached over Winsock.
class NetworkPort : public WineProgram, public testing::WithParamInterface<NetworkMode> {};

TEST_P(NetworkPort, ProgramsTheDeviceBehindSer2net) {
  const std::string name = BuildName(Build::Windows);
  Subprocess device = StartDevice(name, {});
  ASSERT_TRUE(Ready(device));
  const Ser2net server(Wine::ComLink(), GetParam());
  Subprocess program =
      Start(Build::Windows, Wine::Command(QVR_WINDOWS_PROGRAM, {"--port", server.Url(), "--yes", Demo}));
  EXPECT_EQ(program.Wait(RunTimeout), 0) << program.Err();
  EXPECT_NE(Lines(program.Out()).find("Programming ok\n"), std::string::npos) << program.Out();
  EXPECT_EQ(device.Wait(10s), 0) << "the device saw a whole, valid session";
  EXPECT_EQ(Received(name, "image"), Expected(Demo));
}

TEST_P(NetworkPort, AServerThatIsNotThereIsExitStatus6WithWindowsReason) {
  const RefusingLoopbackPort refusing;
  const std::string url = LoopbackUrl(GetParam(), refusing.Port());
  Subprocess program =
      Start(Build::Windows, Wine::Command(QVR_WINDOWS_PROGRAM, {"--port", url, "--yes", Demo}));
  EXPECT_EQ(program.Wait(RunTimeout), 6) << program.Err();
  const std::string reason = url + ": cannot connect to 127.0.0.1:" + std::to_string(refusing.Port()) + ": ";
  EXPECT_NE(Lines(program.Err()).find(reason), std::string::npos) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkPort, testing::Values(NetworkMode::Raw, NetworkMode::Rfc2217),
                         [](const auto& mode) {
                           return std::string(mode.param == NetworkMode::Raw ? "Tcp" : "Rfc2217");
                         });

// The wait for Enter after "Reset QVR before proceding", on a keyboard (a
// FIFO) that the user either presses Enter on or interrupts.
class WaitForEnter : public WineProgram, public testing::WithParamInterface<bool> {};

TEST_P(WaitForEnter, EndsOnEnterOrCtrlC) {
  const bool pressEnter = GetParam();
  Subprocess device = StartDevice(BuildName(Build::Windows), {"--idle-reset", "500"});
  ASSERT_TRUE(Ready(device));
  const std::string keyboard = (dir.Path() / "keyboard").string();
  ASSERT_EQ(::mkfifo(keyboard.c_str(), 0600), 0);
  const FileDescriptor keys(::open(keyboard.c_str(), O_RDWR));
  std::vector<std::string> argv{"sh", "-c", "exec \"$@\" <\"$0\"", keyboard};
  const std::vector<std::string> program = Command(Build::Windows, {Demo});
  argv.insert(argv.end(), program.begin(), program.end());
  Subprocess waiting = Start(Build::Windows, argv);
  ASSERT_TRUE(waiting.WaitForOutput("Press Enter", 20s)) << waiting.Out() << waiting.Err();
  if (pressEnter) {
    ASSERT_EQ(::write(keys.Get(), "\r\n", 2), 2);
  } else {
    waiting.Signal(SIGINT);
  }
  EXPECT_EQ(waiting.Wait(RunTimeout), pressEnter ? 0 : 130) << waiting.Err();
  const std::string said = pressEnter ? "Programming ok" : "Interrupted; COM1 closed";
  EXPECT_NE(Lines(waiting.Out() + waiting.Err()).find(said), std::string::npos)
      << waiting.Out() << waiting.Err();
  if (pressEnter) {
    EXPECT_EQ(device.Wait(10s), 0) << "the device saw a whole, valid session";
  } else {
    device.Signal(SIGTERM);
    device.Wait(10s);
    EXPECT_TRUE(Received(BuildName(Build::Windows), "wire").empty()) << "nothing was sent";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, WaitForEnter, testing::Bool(),
                         [](const auto& key) { return std::string(key.param ? "Enter" : "CtrlC"); });

// An FTDI adapter's latency timer, where its driver keeps it in the registry.
struct LatencyCase {
  int timerMs;
  bool advised;
};

void PrintTo(const LatencyCase& latency, std::ostream* out) { *out << latency.timerMs << " ms"; }

class FtdiLatency : public WineProgram, public testing::WithParamInterface<LatencyCase> {
 protected:
  static constexpr char Adapter[] = R"(HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+QVR001A)";

  void TearDown() override {
    if (!Wine::Missing()) Wine::Prefix().Reg({"delete", Adapter, "/f"});
  }
};

TEST_P(FtdiLatency, IsAdvisedWithTheDriversOwnSetting) {
  const std::string parameters = std::string(Adapter) + R"(\0000\Device Parameters)";
  const Wine& wine = Wine::Prefix();
  ASSERT_TRUE(wine.Reg({"add", parameters, "/v", "PortName", "/t", "REG_SZ", "/d", "COM1", "/f"}));
  ASSERT_TRUE(wine.Reg({"add", parameters, "/v", "LatencyTimer", "/t", "REG_DWORD", "/d",
                        std::to_string(GetParam().timerMs), "/f"}));
  const RunResult run = Program(Build::Windows, {}, {"--yes", Demo});
  EXPECT_EQ(run.status, 0) << run.err;
  // What it costs is LatencyAdvice's to count; where to lower it is Windows' own.
  const std::string held = "COM1: the USB adapter holds each reply of the device for up to 16 ms";
  const std::string where =
      "Set the timer to 1 ms: in Device Manager, open the port's Properties, then Port Settings, Advanced, "
      "Latency Timer (msec) (the driver keeps it in HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\"
      "FTDIBUS\\VID_0403+PID_6001+QVR001A\\0000\\Device Parameters).\n";
  EXPECT_EQ(run.err.find(held) != std::string::npos, GetParam().advised) << run.err;
  EXPECT_EQ(run.err.find(where) != std::string::npos, GetParam().advised) << run.err;
  EXPECT_EQ(run.err.find("latency timer") != std::string::npos, GetParam().advised) << run.err;
}

// --list-ports shows the adapter as Windows enumerates it (Device Manager's
// class of ports), its USB identity and its timer, and where to lower it.
TEST_P(FtdiLatency, IsListedWithTheAdaptersUsbIdentity) {
  const std::string instance = std::string(Adapter) + R"(\0000)";
  const Wine& wine = Wine::Prefix();
  const std::vector<std::pair<std::string, std::string>> texts{
      {"ClassGUID", "{4d36e978-e325-11ce-bfc1-08002be10318}"},
      {"Class", "Ports"},
      {"Mfg", "FTDI"},
      {"DeviceDesc", "USB Serial Port"}};
  for (const auto& [name, value] : texts)
    ASSERT_TRUE(wine.Reg({"add", instance, "/v", name, "/t", "REG_SZ", "/d", value, "/f"}));
  const std::string parameters = instance + R"(\Device Parameters)";
  ASSERT_TRUE(wine.Reg({"add", parameters, "/v", "PortName", "/t", "REG_SZ", "/d", "COM1", "/f"}));
  ASSERT_TRUE(wine.Reg({"add", parameters, "/v", "LatencyTimer", "/t", "REG_DWORD", "/d",
                        std::to_string(GetParam().timerMs), "/f"}));
  Subprocess list = Start(Build::Windows, Wine::Command(QVR_WINDOWS_PROGRAM, {"--list-ports"}));
  ASSERT_EQ(list.Wait(RunTimeout), 0) << list.Err();
  const std::string out = Lines(list.Out());
  const std::regex com1("\nCOM1 +COM1 +USB Serial Port +FTDI +0403:6001 +QVR001A +" +
                        std::to_string(GetParam().timerMs) + " ms\n");
  EXPECT_TRUE(std::regex_search(out, com1)) << out;
  const std::string advice =
      "COM1: the USB adapter holds each reply of the device for up to 16 ms (its latency "
      "timer), which slows every download. Set the timer to 1 ms: in Device Manager";
  EXPECT_EQ(out.find(advice) != std::string::npos, GetParam().advised) << out;
}

INSTANTIATE_TEST_SUITE_P(Timers, FtdiLatency, testing::Values(LatencyCase{16, true}, LatencyCase{1, false}),
                         [](const auto& latency) { return std::to_string(latency.param.timerMs) + "ms"; });

}  // namespace
}  // namespace qvr::test
