// qvr-program against serial device servers gone wrong: every wait ends,
// Ctrl-C is heard at once, and a connection that fails before the last byte
// reached the device is never "Programming ok".
#include <signal.h>

#include "tests/support/MisbehavingServer.h"
#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::DemoProgram;
using test::JsonLines;
using test::MisbehavingServer;
using test::NetworkMode;
using test::ProgramProcess;
using test::Subprocess;
using test::Text;

class NetworkFaults : public ProgramProcess {
 protected:
  std::vector<QJsonObject> Receipts() const {
    std::ifstream in(dir.Path() / "receipts.jsonl");
    return JsonLines({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }
};

// The end record was handed over, then the server reset the connection
// before putting it on the line: the device never got it.
TEST_F(NetworkFaults, AResetBeforeTheEndRecordReachedTheDeviceIsAPortFailure) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty()) << device.Err();
  const MisbehavingServer server(MisbehavingServer::ResetsOnTheEndRecord(port));
  const std::string url = server.Url(NetworkMode::Raw);
  Subprocess program = StartProgram({"--port", url, "--yes", "--log", "receipts.jsonl", DemoProgram});
  ASSERT_EQ(program.Wait(60s), 11) << program.Out() << program.Err();
  EXPECT_EQ(program.Out().find("Programming ok"), std::string::npos) << program.Out();
  EXPECT_NE(program.Err().find(url + ": cannot finish: the connection was reset"), std::string::npos)
      << program.Err();
  const std::vector<QJsonObject> receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Text(receipts[0], "result"), "failed");
  EXPECT_EQ(receipts[0].value("exit").toInt(), 11);
}

// A server that sends without end: the purge drops what is there and the
// download goes on to judge what comes.
TEST_F(NetworkFaults, AServerThatFloodsDoesNotHoldThePurge) {
  const MisbehavingServer server(MisbehavingServer::Floods());
  Subprocess program = StartProgram({"--port", server.Url(NetworkMode::Raw), "--yes", DemoProgram});
  ASSERT_EQ(program.Wait(20s), 8) << program.Out() << program.Err();
  EXPECT_NE(program.Err().find("Illegal response from QVR"), std::string::npos) << program.Err();
}

// Telnet commands without end count against every wait; the probes run out
// and the user's Ctrl-C or SIGTERM is heard while they do.
TEST_F(NetworkFaults, TelnetCommandsWithoutEndAreNoAnswerAndNoHang) {
  const MisbehavingServer server(MisbehavingServer::ChattersInTelnet());
  Subprocess program = StartProgram({"--port", server.Url(NetworkMode::Rfc2217), "--yes", DemoProgram});
  ASSERT_EQ(program.Wait(30s), 7) << program.Out() << program.Err();
  EXPECT_NE(program.Err().find("No response from QVR"), std::string::npos) << program.Err();
}

struct StopCase {
  const char* name;
  int signal;
  int status;
  std::function<MisbehavingServer::Behaviour()> server;
  NetworkMode mode;
  const char* awaited;  // in the tool's output, before the signal
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopOnANetworkPort : public NetworkFaults, public testing::WithParamInterface<StopCase> {};

TEST_P(StopOnANetworkPort, EndsTheRunAtOnce) {
  const StopCase& c = GetParam();
  const MisbehavingServer server(c.server());
  Subprocess program = StartProgram({"--port", server.Url(c.mode), "--yes", DemoProgram});
  if (*c.awaited != '\0') {
    ASSERT_TRUE(program.WaitForOutput(c.awaited, 10s)) << program.Err();
  }
  std::this_thread::sleep_for(300ms);
  program.Signal(c.signal);
  EXPECT_EQ(program.Wait(2s), c.status) << program.Out() << program.Err();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StopOnANetworkPort,
    testing::Values(StopCase{"CtrlCWhileNegotiating", SIGINT, 130, MisbehavingServer::Silent,
                             NetworkMode::Rfc2217, ""},
                    StopCase{"SigtermAmidTelnetCommands", SIGTERM, 143, MisbehavingServer::ChattersInTelnet,
                             NetworkMode::Rfc2217, "Waking the device"},
                    StopCase{"CtrlCAmidTelnetCommands", SIGINT, 130, MisbehavingServer::ChattersInTelnet,
                             NetworkMode::Rfc2217, "Waking the device"}),
    [](const auto& c) { return std::string(c.param.name); });

// Messages of two network ports that fail: each line names its port once,
// in network words.
TEST_F(NetworkFaults, EachPortIsNamedOncePerLineInNetworkWords) {
  const MisbehavingServer first(MisbehavingServer::ClosesAtOnce());
  const MisbehavingServer second(MisbehavingServer::ClosesAtOnce());
  const std::string firstUrl = first.Url(NetworkMode::Raw), secondUrl = second.Url(NetworkMode::Raw);
  Subprocess program = StartProgram({"--port", firstUrl, "--port", secondUrl, "--yes", DemoProgram});
  ASSERT_EQ(program.Wait(30s), 14) << program.Out() << program.Err();
  const std::string& err = program.Err();
  for (const std::string& url : {firstUrl, secondUrl}) {
    EXPECT_NE(err.find(url + ": cannot"), std::string::npos) << err;
    EXPECT_EQ(err.find(url + ": " + url), std::string::npos) << err;
  }
  EXPECT_EQ(err.find("adapter"), std::string::npos) << err;
  EXPECT_NE(err.find("serial device server"), std::string::npos) << err;
}

}  // namespace
}  // namespace qvr
