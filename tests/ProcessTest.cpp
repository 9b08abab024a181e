// qvr-program and qvr-sim run as real processes, the way a user or a
// production script runs them: signals during a download, and two tools
// reaching for one port.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoadHexFile.h"
#include "Ser2net.h"
#include "Subprocess.h"
#include "TempDir.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::Subprocess;

constexpr char ProgramFile[] = "demo-program.a20";

class ProgramProcess : public testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path examples = QVR_EXAMPLES;
    std::filesystem::copy_file(examples / KernelFileName, dir.Path() / KernelFileName);
    std::filesystem::copy_file(examples / ProgramFile, dir.Path() / ProgramFile);
  }

  // Every reply of the device waits 2 ms, so that a download lasts a few seconds.
  Subprocess StartDevice(std::vector<std::string> options) const {
    std::vector<std::string> argv{QVR_SIM, "--reply-delay", "2", "--image-out", ImageOut().string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return Subprocess(argv, {.directory = dir.Path()});
  }

  static std::string PortOf(Subprocess& device) {
    const std::string prefix = "device on ";
    if (!device.WaitForOutput("\n", 10s)) return "";
    const std::string& out = device.Out();
    const auto at = out.find(prefix);
    return at == std::string::npos ? "" : out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
  }

  Subprocess StartProgram(const std::string& port) const {
    return Subprocess({QVR_PROGRAM, "--port", port, "--yes", ProgramFile}, {.directory = dir.Path()});
  }

  // The kernel goes first; its progress lines show that the download is under way.
  static void AwaitTransfer(Subprocess& program) {
    ASSERT_TRUE(program.WaitForOutput("% sent", 20s)) << program.Out() << program.Err();
  }

  std::filesystem::path ImageOut() const { return dir.Path() / "received.bin"; }

  std::vector<std::uint8_t> Received() const {
    std::ifstream in(ImageOut(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::vector<std::uint8_t> Expected() const {
    Image image;
    EXPECT_EQ(LoadHexFile((dir.Path() / ProgramFile).string(), image, 0), LoadResult::Loaded);
    return {image.begin(), image.end()};
  }

  test::TempDir dir;
};

class StopSignal : public ProgramProcess, public testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheRunWith130AndFreesThePort) {
  Subprocess device = StartDevice({"--idle-reset", "300"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess stopped = StartProgram(port);
  AwaitTransfer(stopped);
  stopped.Signal(GetParam());
  EXPECT_EQ(stopped.Wait(10s), 130) << stopped.Err();
  EXPECT_NE(stopped.Err().find("Interrupted; " + port + " closed"), std::string::npos) << stopped.Err();

  // The device drops the half-received kernel once the line goes quiet, as a
  // reset would; the next run gets the port at once.
  ASSERT_TRUE(device.WaitForOutput("session reset", 10s)) << device.Err();
  Subprocess next = StartProgram(port);
  EXPECT_EQ(next.Wait(60s), 0) << next.Err();
  EXPECT_NE(next.Out().find("Programming ok"), std::string::npos) << next.Out();
  ASSERT_TRUE(device.WaitForOutput("session good", 10s)) << device.Err();
  EXPECT_EQ(Received(), Expected());
  device.Signal(SIGTERM);
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& signal) { return std::string("SIG") + sigabbrev_np(signal.param); });

TEST_F(ProgramProcess, SecondToolOnABusyPortCannotOpenItAndTheFirstIsUndisturbed) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess first = StartProgram(port);
  AwaitTransfer(first);
  Subprocess second = StartProgram(port);
  EXPECT_EQ(second.Wait(20s), 6) << second.Err();
  EXPECT_NE(second.Err().find("Cannot open COM port"), std::string::npos) << second.Err();

  EXPECT_EQ(first.Wait(60s), 0) << first.Err();
  EXPECT_NE(first.Out().find("Programming ok"), std::string::npos) << first.Out();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

class NetworkPortProcess : public ProgramProcess, public testing::WithParamInterface<test::NetworkMode> {};

TEST_P(NetworkPortProcess, ProgramsTheDeviceBehindSer2net) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  test::Ser2net server(port, GetParam());

  Subprocess program = StartProgram(server.Url());
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_NE(program.Out().find("Programming ok"), std::string::npos) << program.Out();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

TEST_P(NetworkPortProcess, ServerThatIsNotThereIsExitStatus6WithTheSystemsReason) {
  const test::RefusingLoopbackPort refusing;
  const std::string url = test::LoopbackUrl(GetParam(), refusing.Port());
  Subprocess program = StartProgram(url);
  EXPECT_EQ(program.Wait(20s), 6) << program.Err();
  EXPECT_NE(program.Err().find("Cannot open COM port"), std::string::npos) << program.Err();
  EXPECT_NE(program.Err().find(url + ": cannot connect to 127.0.0.1:"), std::string::npos) << program.Err();
  EXPECT_NE(program.Err().find("Connection refused"), std::string::npos) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkPortProcess,
                         testing::Values(test::NetworkMode::Raw, test::NetworkMode::Rfc2217),
                         [](const auto& mode) {
                           return mode.param == test::NetworkMode::Raw ? "Raw" : "Rfc2217";
                         });

}  // namespace
}  // namespace qvr
