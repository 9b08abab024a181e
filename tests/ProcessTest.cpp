// qvr-program and qvr-sim run as real processes, the way a user or a
// production script runs them: signals during a download, two tools reaching
// for one port, a lock left behind, a user the port's group keeps out, and a
// slow USB adapter.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "tests/support/ProgramProcess.h"
#include "tests/support/Ser2net.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::ProgramProcess;
using test::Subprocess;

// Builds on ProgramProcess for the test's directory, device processes, PortOf and the comparison
// of received and expected images.
class ProcessTest : public ProgramProcess {
 protected:
  // Every reply of the device waits 2 ms, so that a download lasts a few seconds.
  Subprocess StartSlowDevice(std::vector<std::string> options) const {
    // The delay options go first, so options passed by the caller follow them.
    options.insert(options.begin(), {"--reply-delay", "2"});
    return StartDevice(options);
  }

  Subprocess StartProgram(const std::string& port, std::optional<test::Environment> environment = {}) const {
    return ProgramProcess::StartProgram({"--port", port, "--yes", test::DemoProgram}, std::move(environment));
  }

  // The kernel goes first; its phase line shows that the download is under way.
  static void AwaitTransfer(Subprocess& program) {
    // Waits up to 20 s for the kernel phase line. After it, a signal or a second tool meets a
    // download already in progress.
    ASSERT_TRUE(program.WaitForOutput("Kernel upload", 20s)) << program.Out() << program.Err();
  }
};

struct StopCase {
  int signal;
  // The exit status expected for the signal, 128 plus its number: SIGINT 2 gives 130, SIGTERM 15
  // gives 143 and SIGHUP 1 gives 129.
  int status;
};

class StopSignal : public ProcessTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopSignal, EndsTheRunWithItsStatusAndFreesThePort) {
  // The device drops a session after 2000 ms of silence on the line, which stands in for the reset
  // the message asks for.
  Subprocess device = StartSlowDevice({"--idle-reset", "2000"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess stopped = StartProgram(port);
  AwaitTransfer(stopped);
  // The signal arrives while the kernel is still being sent.
  stopped.Signal(GetParam().signal);
  EXPECT_EQ(stopped.Wait(10s), GetParam().status) << stopped.Err();
  EXPECT_NE(stopped.Err().find("Interrupted; " + port +
                               " closed\nReset the device into bootstrap mode before the next run"),
            std::string::npos)
      << stopped.Err();

  // The device drops the half-received kernel once the line goes quiet, as a
  // reset would; the next run gets the port at once.
  ASSERT_TRUE(device.WaitForOutput("session reset", 10s)) << device.Err();
  // A second run on the same port must succeed at once, so the stopped run left no lock or open
  // handle behind.
  Subprocess next = StartProgram(port);
  EXPECT_EQ(next.Wait(60s), 0) << next.Err();
  EXPECT_NE(next.Out().find("Programming ok"), std::string::npos) << next.Out();
  ASSERT_TRUE(device.WaitForOutput("session good", 10s)) << device.Err();
  // The image the device holds matches the expected one, so the interrupted kernel left nothing
  // behind.
  EXPECT_EQ(Received(), Expected());
  device.Signal(SIGTERM);
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(StopCase{SIGINT, 130}, StopCase{SIGTERM, 143},
                                         StopCase{SIGHUP, 129}),
                         [](const auto& stop) {
                           // sigabbrev_np gives the name without its prefix, such as "INT", so the
                           // test names read SIGINT, SIGTERM and SIGHUP.
                           return std::string("SIG") + sigabbrev_np(stop.param.signal);
                         });

// Which name each of two tools gives the one device: the pty's own path, or
// a symlink to it (as /dev/serial/by-id/... is to /dev/ttyUSB0).
struct TwoNames {
  const char* label;
  bool firstByLink;
  bool secondByLink;
};

void PrintTo(const TwoNames& names, std::ostream* out) { *out << names.label; }

class BusyPort : public ProcessTest, public testing::WithParamInterface<TwoNames> {};

TEST_P(BusyPort, SecondToolCannotOpenItSaysWhoHasItAndTheFirstIsUndisturbed) {
  // The device creates this symlink to its pty, so the same port can be reached under two names.
  const std::string link = (dir.Path() / "ttyQVR").string();
  // With --once the device serves a single session and then exits, so its status below reflects
  // the first tool's download.
  Subprocess device = StartSlowDevice({"--once", "--quiet", "--link", link});
  const std::string pty = PortOf(device);
  ASSERT_FALSE(pty.empty()) << device.Out() << device.Err();
  const std::string firstPort = GetParam().firstByLink ? link : pty;
  const std::string secondPort = GetParam().secondByLink ? link : pty;

  Subprocess first = StartProgram(firstPort);
  AwaitTransfer(first);
  Subprocess second = StartProgram(secondPort);
  // Exit status 6 is a port that cannot be opened. The second tool must fail instead of waiting
  // for the port.
  EXPECT_EQ(second.Wait(20s), 6) << second.Err();
  EXPECT_NE(second.Err().find("Cannot open COM port"), std::string::npos) << second.Err();
  // The holder is reported under the second tool's own spelling of the port, with the first tool's
  // pid. The busy check therefore has to recognise one device behind two names.
  const std::string holder =
      secondPort + " is in use by process " + std::to_string(first.Pid()) + " (qvr-program)";
  EXPECT_NE(second.Err().find(holder), std::string::npos) << second.Err();
  // The port is tried before the user is asked to reset the device.
  EXPECT_EQ(second.Out().find("Reset QVR"), std::string::npos) << second.Out();

  // The first download finishes normally despite the second tool's attempt.
  EXPECT_EQ(first.Wait(60s), 0) << first.Err();
  EXPECT_NE(first.Out().find("Programming ok"), std::string::npos) << first.Out();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

INSTANTIATE_TEST_SUITE_P(Names, BusyPort,
                         testing::Values(TwoNames{"SameName", false, false},
                                         TwoNames{"LinkThenDevice", true, false},
                                         TwoNames{"DeviceThenLink", false, true}),
                         [](const auto& names) { return std::string(names.param.label); });

// Where serial programs keep lock files, and the one for `device` in any of them.
bool LockFileExists(const std::string& device) {
  // Lock file names are "LCK.." plus the path after "/dev/", with any further slash turned into an
  // underscore: /dev/pts/3 gives LCK..pts_3.
  std::string name = "LCK.." + device.substr(std::string("/dev/").size());
  std::replace(name.begin(), name.end(), '/', '_');
  // Each directory where serial programs commonly keep lock files is checked.
  for (const std::filesystem::path directory :
       {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp"}) {
    if (std::filesystem::exists(directory / name)) return true;
  }
  // The process's temporary directory is checked as well, which may differ from /tmp.
  return std::filesystem::exists(std::filesystem::temp_directory_path() / name);
}

TEST_F(ProcessTest, ALockLeftByAKilledToolDoesNotKeepThePortClosed) {
  Subprocess device = StartSlowDevice({"--idle-reset", "2000"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess killed = StartProgram(port);
  AwaitTransfer(killed);
  killed.Signal(SIGKILL);
  // SIGKILL cannot be caught, so the tool cannot remove its lock, and the status is 128 + 9 = 137.
  EXPECT_EQ(killed.Wait(10s), 128 + SIGKILL);
  // Without a lock file left on disk, the next run would succeed trivially and the test would
  // prove nothing.
  EXPECT_TRUE(LockFileExists(port)) << "the killed tool left no lock file, so this tests nothing";

  ASSERT_TRUE(device.WaitForOutput("session reset", 10s)) << device.Err();
  // The new run has to see past the dead process's lock to get the port.
  Subprocess next = StartProgram(port);
  EXPECT_EQ(next.Wait(60s), 0) << next.Err();
  ASSERT_TRUE(device.WaitForOutput("session good", 10s)) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

// Runs a command that changes the system, again a few times while another
// such command holds the account files locked (parallel tests make users too).
bool RunAdminCommand(const std::vector<std::string>& argv) {
  // Up to ten attempts, 200 ms apart, which is about 2 s in all. A false return from RunTool means
  // the command ran and failed, for example on a locked account file, so it is tried again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    try {
      if (test::RunTool(argv, test::OwnEnvironment(), 30s)) return true;
    } catch (const std::system_error&) {
      return false;  // no such command here
    }
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

// Something a system command makes for one test, undone by another however the test ends.
class MadeForTest {
 public:
  // Members are initialised in declaration order, so undo_ is stored before the make command runs
  // in made_'s initialiser.
  MadeForTest(const std::vector<std::string>& make, std::vector<std::string> undo)
      : undo_(std::move(undo)), made_(RunAdminCommand(make)) {}
  ~MadeForTest() {
    // The undo runs only if the make succeeded, so a failed groupadd never leads to deleting a
    // group of the same name that the test did not make.
    if (made_) RunAdminCommand(undo_);
  }
  MadeForTest(const MadeForTest&) = delete;
  MadeForTest& operator=(const MadeForTest&) = delete;

  bool Made() const { return made_; }

 private:
  std::vector<std::string> undo_;
  bool made_;
};

// A user the port's group keeps out: one never added to it, and one added
// after the login the tool runs in (its process lacks the group the group
// database already gives it).
struct Outsider {
  const char* label;
  bool inGroupDatabase;
  // Builds the message the tool should print for the port, group and user of this case.
  std::string (*advice)(const std::string& port, const std::string& group, const std::string& user);
};

void PrintTo(const Outsider& outsider, std::ostream* out) { *out << outsider.label; }

class PortGroup : public ProcessTest, public testing::WithParamInterface<Outsider> {};

TEST_P(PortGroup, KeepsOutAUserWhoIsToldWhatToDo) {
  // Making users and groups, and chown on the pty, need root.
  if (::geteuid() != 0) GTEST_SKIP() << "making a user for the test takes root";
  // The process id in the names keeps test processes running in parallel from making the same
  // group or user.
  const std::string suffix = std::to_string(::getpid());
  const std::string groupName = "qvrport" + suffix;
  const std::string userName = "qvruser" + suffix;
  const MadeForTest madeGroup({"groupadd", groupName}, {"groupdel", groupName});
  if (!madeGroup.Made()) GTEST_SKIP() << "groupadd cannot make a group here";
  std::vector<std::string> useradd{"useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", userName};
  // Inserted before the last element, the user name, so the options come before it on useradd's
  // command line.
  if (GetParam().inGroupDatabase) useradd.insert(useradd.end() - 1, {"--groups", groupName});
  const MadeForTest madeUser(useradd, {"userdel", userName});
  if (!madeUser.Made()) GTEST_SKIP() << "useradd cannot make a user here";
  const passwd* user = ::getpwnam(userName.c_str());
  const group* portGroup = ::getgrnam(groupName.c_str());
  ASSERT_TRUE(user && portGroup);
  const std::string uid = std::to_string(user->pw_uid);
  // This is the user's primary group, not the port's group, so setpriv's --regid does not let the
  // user in.
  const std::string gid = std::to_string(user->pw_gid);

  Subprocess device = StartDevice({"--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  // Passing -1 as the owner keeps it unchanged. The pty's group becomes the test's group, and mode
  // 0660 leaves others no access.
  ASSERT_EQ(::chown(port.c_str(), static_cast<uid_t>(-1), portGroup->gr_gid), 0) << strerror(errno);
  ASSERT_EQ(::chmod(port.c_str(), 0660), 0) << strerror(errno);
  using std::filesystem::perms;
  // Mode 0755 on the test directory lets the new user enter it and read the program and kernel
  // files, so only the port can stop the run.
  std::filesystem::permissions(dir.Path(), perms::owner_all | perms::group_read | perms::group_exec |
                                               perms::others_read | perms::others_exec);

  // The user's own process, with no supplementary groups at all: a login
  // that began before any change to the group database.
  Subprocess program({"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--", QVR_PROGRAM,
                      "--port", port, "--yes", test::DemoProgram},
                     {.directory = dir.Path()});
  // The run ends with the port-open failure status, 6.
  EXPECT_EQ(program.Wait(20s), 6) << program.Err();
  const std::string advice = GetParam().advice(port, groupName, userName);
  EXPECT_NE(program.Err().find(advice), std::string::npos) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(
    Users, PortGroup,
    testing::Values(Outsider{"NeverAdded", false,
                             [](const std::string& port, const std::string& group, const std::string& user) {
                               // For a user the group database does not list: the message tells
                               // them to add the user and then log in again.
                               return port + ": Permission denied. The port belongs to group " + group +
                                      " and user " + user + " is not in it: run \"sudo usermod -aG " + group +
                                      " " + user + "\", then log out and in again.";
                             }},
                    Outsider{"AddedAfterLoggingIn", true,
                             [](const std::string& port, const std::string& group, const std::string& user) {
                               // For a user the database lists but whose process lacks the group:
                               // the message tells them only to log in again.
                               return port + ": Permission denied. User " + user + " joined group " + group +
                                      ", the port's group, after logging in: log out and in again.";
                             }}),
    [](const auto& outsider) { return std::string(outsider.param.label); });

// A USB adapter's latency timer, as its driver shows it in sysfs, laid out
// for the device's own number in a tree of the test's.
std::filesystem::path FakeSysfsWithLatencyTimer(const std::filesystem::path& root, const std::string& device,
                                                int timerMs) {
  // The pty's device number names the dev/char entry the tool looks up.
  struct stat node {};
  EXPECT_EQ(::stat(device.c_str(), &node), 0) << device;
  // The adapter directory is always class/tty/ttyUSB0, whatever the pty is called. Only the
  // dev/char link ties it to the real device.
  const auto adapter = root / "class/tty/ttyUSB0/device";
  std::filesystem::create_directories(adapter);
  std::ofstream(adapter / "latency_timer") << timerMs << '\n';
  std::filesystem::create_directories(root / "dev/char");
  // The relative target climbs from root/dev/char back to root, so the link resolves to
  // root/class/tty/ttyUSB0 inside the test's tree.
  std::filesystem::create_directory_symlink(
      "../../class/tty/ttyUSB0",
      root / "dev/char" / (std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev))));
  // The timer file's path is returned so the test can check that the advised command names it.
  return adapter / "latency_timer";
}

struct LatencyCase {
  const char* label;
  int timerMs;
  bool advised;
};

void PrintTo(const LatencyCase& latency, std::ostream* out) { *out << latency.label; }

class AdapterLatency : public ProcessTest, public testing::WithParamInterface<LatencyCase> {};

// A 16 ms timer must bring the advice exactly once, and a 1 ms timer must bring none.
TEST_P(AdapterLatency, IsAdvisedOnceWhenItSlowsTheDownload) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  const auto sysfs = dir.Path() / "sys";
  const auto timerFile = FakeSysfsWithLatencyTimer(sysfs, port, GetParam().timerMs);
  test::Environment environment = test::OwnEnvironment();
  // The tool reads the timer from the test's tree instead of /sys.
  environment["QVR_SYSFS_ROOT"] = sysfs.string();

  Subprocess program = StartProgram(port, environment);
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  const std::string advice = port + ": the USB adapter holds each reply of the device for up to " +
                             std::to_string(GetParam().timerMs) + " ms";
  const std::size_t at = program.Err().find(advice);
  EXPECT_EQ(at != std::string::npos, GetParam().advised) << program.Err();
  if (at == std::string::npos) return;
  // A second search starting after the first match finds any repeat of the advice.
  EXPECT_EQ(program.Err().find(advice, at + 1), std::string::npos)
      << "said more than once: " << program.Err();
  EXPECT_NE(program.Err().find("echo 1 | sudo tee " + timerFile.string()), std::string::npos)
      << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Timers, AdapterLatency,
                         testing::Values(LatencyCase{"FtdiDefault", 16, true},
                                         LatencyCase{"AlreadyLow", 1, false}),
                         [](const auto& latency) { return std::string(latency.param.label); });

// At a station every board meets the same adapter: the advice is given
// once for the port, and scripts get it as an event.
TEST_F(ProcessTest, AdapterLatencyIsAdvisedOncePerPortAtAStation) {
  // Without --once the device serves session after session, so one port can program several
  // boards.
  Subprocess device = StartDevice({"--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  const auto sysfs = dir.Path() / "sys";
  FakeSysfsWithLatencyTimer(sysfs, port, 16);
  test::Environment environment = test::OwnEnvironment();
  environment["QVR_SYSFS_ROOT"] = sysfs.string();

  // --repeat with --count 2 programs two boards on the same port, and --json writes one JSON
  // object per line to stdout.
  Subprocess program = ProgramProcess::StartProgram(
      {"--port", port, "--yes", "--repeat", "--count", "2", "--json", test::DemoProgram}, environment);
  ASSERT_EQ(program.Wait(60s), 0) << program.Err();
  int events = 0;
  for (const QJsonObject& line : test::JsonLines(program.Out())) {
    if (test::Text(line, "event") != "latency") continue;
    ++events;
    EXPECT_EQ(test::Text(line, "port"), port);
    EXPECT_EQ(line.value("timer_ms").toInt(), 16);
  }
  // Exactly one latency event over two boards: the advice belongs to the port, not to each board.
  EXPECT_EQ(events, 1) << program.Out();
}

class NetworkPortProcess : public ProcessTest, public testing::WithParamInterface<test::NetworkMode> {};

TEST_P(NetworkPortProcess, ProgramsTheDeviceBehindSer2net) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  // The network server forwards the pty, raw or in RFC 2217 mode, and its URL is given as the
  // port.
  test::Ser2net server(port, GetParam());

  Subprocess program = StartProgram(server.Url());
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_NE(program.Out().find("Programming ok"), std::string::npos) << program.Out();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

// A bench reaches some devices through servers: each --port its own server.
TEST_P(NetworkPortProcess, ProgramsTwoDevicesBehindTwoServersAtOnce) {
  // The second argument is the file in which each device stores the image it receives, kept apart
  // so the two can be compared separately.
  Subprocess firstDevice = StartDevice({"--once", "--quiet"}, "first.bin");
  Subprocess secondDevice = StartDevice({"--once", "--quiet"}, "second.bin");
  const std::string firstPort = PortOf(firstDevice);
  const std::string secondPort = PortOf(secondDevice);
  ASSERT_FALSE(firstPort.empty() || secondPort.empty()) << firstDevice.Err() << secondDevice.Err();
  test::Ser2net firstServer(firstPort, GetParam());
  test::Ser2net secondServer(secondPort, GetParam());

  Subprocess program = ProgramProcess::StartProgram(
      {"--port", firstServer.Url(), "--port", secondServer.Url(), "--yes", test::DemoProgram});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(firstDevice.Wait(10s), 0) << firstDevice.Err();
  EXPECT_EQ(secondDevice.Wait(10s), 0) << secondDevice.Err();
  EXPECT_EQ(Received("first.bin"), Expected());
  EXPECT_EQ(Received("second.bin"), Expected());
}

TEST_P(NetworkPortProcess, ServerThatIsNotThereIsExitStatus6WithTheSystemsReason) {
  // A loopback port on which nothing accepts connections, so the connect attempt is refused.
  const test::RefusingLoopbackPort refusing;
  const std::string url = test::LoopbackUrl(GetParam(), refusing.Port());
  Subprocess program = StartProgram(url);
  EXPECT_EQ(program.Wait(20s), 6) << program.Err();
  EXPECT_NE(program.Err().find("Cannot open COM port"), std::string::npos) << program.Err();
  // The message names the URL the user gave, then the address it tried to connect to, then the
  // system's reason.
  EXPECT_NE(program.Err().find(url + ": cannot connect to 127.0.0.1:"), std::string::npos) << program.Err();
  EXPECT_NE(program.Err().find("Connection refused"), std::string::npos) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkPortProcess,
                         testing::Values(test::NetworkMode::Raw, test::NetworkMode::Rfc2217),
                         [](const auto& mode) {
                           return mode.param == test::NetworkMode::Raw ? "Raw" : "Rfc2217";
                         });

// Without a kernel nothing may reach the device: not a prompt, not a byte.
class MissingKernel : public ProcessTest, public testing::WithParamInterface<const char*> {};

// "missing" removes the kernel file. "directory" puts a directory in its place, so the name exists
// but cannot be read as a kernel.
TEST_P(MissingKernel, StopsBeforeAnyPromptOrPort) {
  const std::string kind = GetParam();
  std::filesystem::remove(dir.Path() / KernelFileName);
  if (kind == "directory") std::filesystem::create_directory(dir.Path() / KernelFileName);
  // The device writes what it receives to wire.bin. The final check requires that this file never
  // appears.
  Subprocess device = StartDevice({"--once", "--wire-out", (dir.Path() / "wire.bin").string()});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  // Without --yes any prompt to reset the device would reach stdout, where the test requires it to
  // be absent.
  Subprocess program = ProgramProcess::StartProgram({"--port", port, test::DemoProgram});
  // Exit status 13 is the failure to load the kernel.
  EXPECT_EQ(program.Wait(20s), 13) << program.Err();
  // stderr must begin with the kernel's name, then the path of the default kernel file, then a
  // colon and the reason.
  const std::string said = "Can not load 'Velkor.a20'\n" + std::string(KernelFileName) + ": ";
  EXPECT_EQ(program.Err().substr(0, said.size()), said) << program.Err();
  EXPECT_EQ(program.Out().find("Reset QVR"), std::string::npos) << program.Out();
  device.Signal(SIGTERM);
  device.Wait(10s);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "wire.bin")) << "the device received a byte";
}

INSTANTIATE_TEST_SUITE_P(Kernels, MissingKernel, testing::Values("missing", "directory"),
                         [](const auto& kind) { return std::string(kind.param); });

TEST_F(ProcessTest, KernelFromAnotherFileProgramsTheDevice) {
  // The default kernel file is gone, so the run can only succeed through --kernel.
  std::filesystem::rename(dir.Path() / KernelFileName, dir.Path() / "other-kernel.a20");
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  Subprocess program = ProgramProcess::StartProgram(
      {"--port", port, "--yes", "--kernel", "other-kernel.a20", test::DemoProgram});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

// A job of qvr-station stands for the files, the ports and the log.
TEST_F(ProcessTest, JobProgramsTheDeviceOfEverySlotAndLogsTheirReceipts) {
  Subprocess first = StartDevice({"--once", "--quiet"}, "first.bin");
  Subprocess second = StartDevice({"--once", "--quiet"}, "second.bin");
  const std::string firstPort = PortOf(first);
  const std::string secondPort = PortOf(second);
  ASSERT_FALSE(firstPort.empty() || secondPort.empty()) << first.Err() << second.Err();
  std::filesystem::create_directory(dir.Path() / "jobs");
  // The program and kernel are given relative to the job file's directory, hence "../". The log
  // name puts the receipts at jobs/receipts.jsonl.
  dir.Write("jobs/door.qvrjob", R"({"name": "Door controller", "program": "../demo-program.a20",
                                    "kernel": "../Velkor.a20", "log": "receipts.jsonl",
                                    "slots": [{"name": "A1", "port": ")" +
                                    firstPort + R"("}, {"name": "A2", "port": ")" + secondPort + R"("}]})");

  Subprocess program = ProgramProcess::StartProgram({"--job", "jobs/door.qvrjob", "--yes"});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(first.Wait(10s), 0) << first.Err();
  EXPECT_EQ(second.Wait(10s), 0) << second.Err();
  EXPECT_EQ(Received("first.bin"), Expected());
  EXPECT_EQ(Received("second.bin"), Expected());
  std::ifstream log(dir.Path() / "jobs" / "receipts.jsonl");
  const std::string receipts{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  std::set<std::string> ports;
  for (const QJsonObject& receipt : test::JsonLines(receipts)) {
    EXPECT_EQ(test::Text(receipt, "result"), "programmed");
    // Each receipt names the program by its resolved path in the test's directory, not by the
    // job's relative spelling.
    EXPECT_EQ(test::Text(receipt, "file"), (dir.Path() / test::DemoProgram).string());
    ports.insert(test::Text(receipt, "port"));
  }
  // A set ignores the order of the slots. Both ports must appear among the receipts.
  EXPECT_EQ(ports, (std::set<std::string>{firstPort, secondPort}));
}

// The job's record gives each board its serial number, as --record --serial do.
TEST_F(ProcessTest, JobWithARecordGivesTheBoardItsSerialNumber) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  // The record stores the boards in line.sqlite. "serial" sets where and how each board's number
  // is written, and serial_start gives the first board 500.
  dir.Write("door.qvrjob",
            R"({"name": "Door controller", "program": "demo-program.a20", "kernel": "Velkor.a20",
                              "log": "receipts.jsonl", "record": "line.sqlite", "serial": "7FF0,le32",
                              "serial_start": 500, "slots": [{"name": "A1", "port": ")" +
                port + R"("}]})");
  Subprocess program = ProgramProcess::StartProgram({"--job", "door.qvrjob", "--yes", "--json"});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  // The last JSON line is the run's result.
  const QJsonObject result = test::JsonLines(program.Out()).back();
  EXPECT_EQ(result.value("serial").toInteger(), 500) << program.Out();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "line.sqlite"));
  std::vector<std::uint8_t> expected = Expected();
  // 500 is 0x000001F4, which as a little-endian 32-bit value is F4 01 00 00. These bytes replace
  // the expected image's contents at offset 0x7FF0.
  std::copy_n(std::array<std::uint8_t, 4>{0xF4, 0x01, 0x00, 0x00}.begin(), 4, expected.begin() + 0x7FF0);
  EXPECT_EQ(Received(), expected) << "the board holds its number, 500, at 7FF0 as le32";
}

// A device that withholds a reply keeps the line until the tool has given up
// on it, and the device's verdict is the tool's.
struct WithheldReply {
  std::vector<std::string> device;
  int exitStatus;
  std::string message;
};

void PrintTo(const WithheldReply& c, std::ostream* out) { *out << c.message; }

class WithheldReplyProcess : public ProcessTest, public testing::WithParamInterface<WithheldReply> {};

TEST_P(WithheldReplyProcess, TheToolReportsItAndTheDeviceAgrees) {
  std::vector<std::string> options = GetParam().device;
  // --once makes the device exit after its one session, so its exit status gives its verdict on
  // the run.
  options.push_back("--once");
  Subprocess device = StartDevice(options);
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess program = StartProgram(port);
  EXPECT_EQ(program.Wait(60s), GetParam().exitStatus) << program.Err();
  EXPECT_NE(program.Err().find(GetParam().message), std::string::npos) << program.Err();
  // The device exits with status 1 and reports a bad session, agreeing with the tool's failure.
  EXPECT_EQ(device.Wait(60s), 1) << device.Err();
  EXPECT_NE(device.Err().find("session bad"), std::string::npos) << device.Err();
}

// A withheld erase reply ends with status 7, and the withheld record reply ends with status 12,
// each with its own message. The test name is chosen from the expected status.
INSTANTIATE_TEST_SUITE_P(
    Devices, WithheldReplyProcess,
    testing::Values(WithheldReply{{"--erase-reply", "none"}, 7, "No response from QVR"},
                    WithheldReply{{"--record-reply", "2=none"}, 12, "No response from target"}),
    [](const auto& c) { return std::string(c.param.exitStatus == 7 ? "Erase" : "Record"); });

}  // namespace
}  // namespace qvr
