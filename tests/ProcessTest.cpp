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

// Without a kernel nothing may reach the device: not a prompt, not a byte.
class MissingKernel : public ProgramProcess, public testing::WithParamInterface<const char*> {};

TEST_P(MissingKernel, StopsBeforeAnyPromptOrPort) {
  const std::string kind = GetParam();
  std::filesystem::remove(dir.Path() / KernelFileName);
  if (kind == "directory") std::filesystem::create_directory(dir.Path() / KernelFileName);
  Subprocess device = StartDevice({"--once", "--wire-out", (dir.Path() / "wire.bin").string()});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess program({QVR_PROGRAM, "--port", port, ProgramFile}, {.directory = dir.Path()});
  EXPECT_EQ(program.Wait(20s), 13) << program.Err();
  const std::string said = "Can not load 'Velkor.a20'\n" + std::string(KernelFileName) + ": ";
  EXPECT_EQ(program.Err().substr(0, said.size()), said) << program.Err();
  EXPECT_EQ(program.Out().find("Reset QVR"), std::string::npos) << program.Out();
  device.Signal(SIGTERM);
  device.Wait(10s);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "wire.bin")) << "the device received a byte";
}

INSTANTIATE_TEST_SUITE_P(Kernels, MissingKernel, testing::Values("missing", "directory"),
                         [](const auto& kind) { return std::string(kind.param); });

TEST_F(ProgramProcess, KernelFromAnotherFileProgramsTheDevice) {
  std::filesystem::rename(dir.Path() / KernelFileName, dir.Path() / "other-kernel.a20");
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();
  Subprocess program({QVR_PROGRAM, "--port", port, "--yes", "--kernel", "other-kernel.a20", ProgramFile},
                     {.directory = dir.Path()});
  EXPECT_EQ(program.Wait(60s), 0) << program.Err();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

// A device that withholds a reply keeps the line until the tool has given up
// on it, and the device's verdict is the tool's.
struct WithheldReply {
  std::vector<std::string> device;
  int exitStatus;
  std::string message;
};

void PrintTo(const WithheldReply& c, std::ostream* out) { *out << c.message; }

class WithheldReplyProcess : public ProgramProcess, public testing::WithParamInterface<WithheldReply> {};

TEST_P(WithheldReplyProcess, TheToolReportsItAndTheDeviceAgrees) {
  std::vector<std::string> options = GetParam().device;
  options.push_back("--once");
  Subprocess device = StartDevice(options);
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess program = StartProgram(port);
  EXPECT_EQ(program.Wait(60s), GetParam().exitStatus) << program.Err();
  EXPECT_NE(program.Err().find(GetParam().message), std::string::npos) << program.Err();
  EXPECT_EQ(device.Wait(60s), 1) << device.Err();
  EXPECT_NE(device.Err().find("session bad"), std::string::npos) << device.Err();
}

INSTANTIATE_TEST_SUITE_P(Devices, WithheldReplyProcess,
                         testing::Values(WithheldReply{{"--erase-reply", "none"}, 7, "No response from QVR"},
                                         WithheldReply{{"--record-reply", "2=none"}, 12, "No response from target"}),
                         [](const auto& c) { return std::string(c.param.exitStatus == 7 ? "Erase" : "Record"); });

}  // namespace
}  // namespace qvr
