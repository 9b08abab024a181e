// qvr-program and qvr-sim run as real processes, the way a user or a
// production script runs them: signals during a download, and two tools
// reaching for one port.
#include <signal.h>
#include <string.h>

#include "ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::ProgramProcess;
using test::Subprocess;

class ProcessTest : public ProgramProcess {
 protected:
  // Every reply of the device waits 2 ms, so that a download lasts a few seconds.
  Subprocess StartSlowDevice(std::vector<std::string> options) const {
    options.insert(options.begin(), {"--reply-delay", "2"});
    return StartDevice(options);
  }

  Subprocess StartProgram(const std::string& port) const {
    return ProgramProcess::StartProgram({"--port", port, "--yes", test::DemoProgram});
  }

  // The kernel goes first; its phase line shows that the download is under way.
  static void AwaitTransfer(Subprocess& program) {
    ASSERT_TRUE(program.WaitForOutput("Kernel upload", 20s)) << program.Out() << program.Err();
  }
};

struct StopCase {
  int signal;
  int status;
};

class StopSignal : public ProcessTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopSignal, EndsTheRunWithItsStatusAndFreesThePort) {
  Subprocess device = StartSlowDevice({"--idle-reset", "300"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess stopped = StartProgram(port);
  AwaitTransfer(stopped);
  stopped.Signal(GetParam().signal);
  EXPECT_EQ(stopped.Wait(10s), GetParam().status) << stopped.Err();
  EXPECT_NE(stopped.Err().find("Interrupted; " + port +
                               " closed\nReset the device into bootstrap mode before the next run"),
            std::string::npos)
      << stopped.Err();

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

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(StopCase{SIGINT, 130}, StopCase{SIGTERM, 143},
                                         StopCase{SIGHUP, 129}),
                         [](const auto& stop) {
                           return std::string("SIG") + sigabbrev_np(stop.param.signal);
                         });

TEST_F(ProcessTest, SecondToolOnABusyPortCannotOpenItAndTheFirstIsUndisturbed) {
  Subprocess device = StartSlowDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Out() << device.Err();

  Subprocess first = StartProgram(port);
  AwaitTransfer(first);
  Subprocess second = StartProgram(port);
  EXPECT_EQ(second.Wait(20s), 6) << second.Err();
  EXPECT_NE(second.Err().find("Cannot open COM port"), std::string::npos) << second.Err();
  // The port is tried before the user is asked to reset the device.
  EXPECT_EQ(second.Out().find("Reset QVR"), std::string::npos) << second.Out();

  EXPECT_EQ(first.Wait(60s), 0) << first.Err();
  EXPECT_NE(first.Out().find("Programming ok"), std::string::npos) << first.Out();
  EXPECT_EQ(device.Wait(10s), 0) << device.Err();
  EXPECT_EQ(Received(), Expected());
}

}  // namespace
}  // namespace qvr
