// Ports on the network: the port names, the Telnet layer, and whole downloads
// through Debian's ser2net to a simulated device on a pseudo-terminal.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "download/Downloader.h"
#include "download/ProgramMessages.h"
#include "download/Wire.h"
#include "ports/NetworkAddress.h"
#include "ports/PortError.h"
#include "ports/Telnet.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TestImages.h"

namespace qvr {
namespace {

using test::Bytes;
using test::NetworkMode;

struct AddressCase {
  std::string name;
  bool valid;
  NetworkProtocol protocol = NetworkProtocol::Raw;
  std::string host = "";
  int port = 0;
};

TEST(NetworkAddress, ParsesTheSchemesHostsAndPortsAndNamesWhatIsWrong) {
  const std::vector<AddressCase> cases{
      {"tcp://127.0.0.1:7001", true, NetworkProtocol::Raw, "127.0.0.1", 7001},
      {"socket://localhost:1", true, NetworkProtocol::Raw, "localhost", 1},
      {"rfc2217://lab-box.example:65535", true, NetworkProtocol::Rfc2217, "lab-box.example", 65535},
      {"tcp://[::1]:2000", true, NetworkProtocol::Raw, "::1", 2000},
      {"tcp://127.0.0.1:017001", true, NetworkProtocol::Raw, "127.0.0.1", 17001},
      {"tcp://127.0.0.1:00001", true, NetworkProtocol::Raw, "127.0.0.1", 1},
      {"tcp://127.0.0.1:0", false},
      {"tcp://127.0.0.1:00000", false},
      {"tcp://127.0.0.1:0065536", false},
      {"tcp://127.0.0.1:65536", false},
      {"tcp://127.0.0.1:99999", false},
      {"tcp://127.0.0.1:", false},
      {"tcp://127.0.0.1", false},
      {"tcp://:7001", false},
      {"tcp://::1:7001", false},
      {"tcp://[::1]7001", false},
      {"tcp://[]:7001", false},
      {"tcp://host:7001/path", false},
      {"tcp://host:+7001", false},
      {"tcp://ho st:7001", false},
      {"rfc2217://", false},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(NamesNetworkPort(c.name));
    std::string error;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(c.name, error);
    // When a name does not parse, the error text is printed, and it must quote the whole name so
    // the user can see which port was wrong.
    ASSERT_EQ(address.has_value(), c.valid) << error;
    if (!c.valid) {
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(address->protocol, c.protocol);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
  // These names must stay local ports: a COM name, a device path, a scheme with one slash, an
  // upper-case scheme and an unknown scheme.
  for (const std::string local : {"COM1", "/dev/ttyUSB0", "tcp:/x:1", "TCP://h:1", "net:h:1"}) {
    EXPECT_FALSE(NamesNetworkPort(local)) << local;
  }
  // Joining host and port puts an IPv6 host back in brackets, so the colons of the address are not
  // taken for the port separator.
  EXPECT_EQ(HostAndPort({NetworkProtocol::Raw, "::1", 7}), "[::1]:7");
}

// One decoder case: the bytes from the server, the data bytes the decoder must pass on, and the
// replies it must queue for the server.
struct TelnetCase {
  const char* what;
  Bytes received;
  Bytes data;
  Bytes replies;
};

// Bytes go in one at a time, as from a socket, so the decoder keeps its state across Feed calls,
// and Feed yields a value only for data. In a subnegotiation, a doubled 0xFF and bytes such as
// 0x06 never come out as data, and only IAC SE ends it. An offer the client did not ask for is
// refused with the opposite answer, WILL getting DONT and DO getting WONT. Acceptances of options
// the client asked for, and all refusals, get no reply, so negotiation cannot loop.
TEST(TelnetDecoder, PassesDataAndNeverTakesACommandForData) {
  using namespace telnet;
  constexpr std::uint8_t Echo = 1;
  constexpr std::uint8_t Nop = 241;
  const std::vector<TelnetCase> cases{
      {"plain data", {0x00, 0x55, 0xAA, 0x06}, {0x00, 0x55, 0xAA, 0x06}, {}},
      {"doubled 0xFF is one data byte", {Iac, Iac, 0x06, Iac, Iac}, {0xFF, 0x06, 0xFF}, {}},
      {"a lone command", {0x06, Iac, Nop, 0xAA}, {0x06, 0xAA}, {}},
      {"options it asked for are not answered again",
       {Iac, Do, ComPortOption, Iac, Will, BinaryOption, Iac, Do, BinaryOption, 0x06},
       {0x06},
       {}},
      {"other options are refused", {Iac, Will, Echo, Iac, Do, 24}, {}, {Iac, Dont, Echo, Iac, Wont, 24}},
      {"refusals need no answer", {Iac, Wont, Echo, Iac, Dont, Echo, 0xAA}, {0xAA}, {}},
      {"a subnegotiation with 0xFF inside is dropped whole",
       {Iac, Sb, ComPortOption, 101, 0x00, 0x00, 0x25, Iac, Iac, Iac, Se, 0x06},
       {0x06},
       {}},
      {"a 0xFF that is not doubled in a subnegotiation does not end it",
       {Iac, Sb, ComPortOption, 112, 0x06, 0xAA, Iac, Se, 0x15},
       {0x15},
       {}},
  };
  for (const TelnetCase& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder decoder;
    Bytes data;
    for (const std::uint8_t byte : c.received) {
      if (const auto out = decoder.Feed(byte)) data.push_back(*out);
    }
    EXPECT_EQ(data, c.data);
    // TakeReplies hands over the queued replies and empties the queue, so a second call returns
    // nothing.
    EXPECT_EQ(decoder.TakeReplies(), c.replies);
    EXPECT_TRUE(decoder.TakeReplies().empty());
  }
}

// The server's DO or DONT for the COM port option is kept as Accepted or Refused. Escape doubles
// only 0xFF. ComPortCommand wraps a code and its escaped value in IAC SB option ... IAC SE, so
// 0xFF as a value goes out as FF FF.
TEST(TelnetDecoder, LearnsWhetherTheServerControlsTheLine) {
  using namespace telnet;
  Decoder accepting;
  for (const std::uint8_t byte : {Iac, Do, ComPortOption}) accepting.Feed(byte);
  EXPECT_EQ(accepting.ComPort(), ComPortAnswer::Accepted);
  Decoder refusing;
  for (const std::uint8_t byte : {Iac, Dont, ComPortOption}) refusing.Feed(byte);
  EXPECT_EQ(refusing.ComPort(), ComPortAnswer::Refused);
  EXPECT_EQ(Escape(0xFF), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Escape(0x0D), (Bytes{0x0D}));
  EXPECT_EQ(ComPortCommand(12, {0xFF}), (Bytes{Iac, Sb, ComPortOption, 12, 0xFF, 0xFF, Iac, Se}));
}

// Each test runs once per network mode, raw TCP and RFC 2217, against a real ser2net serving a
// simulated device on a pseudo-terminal.
class NetworkRun : public testing::TestWithParam<NetworkMode> {
 protected:
  // Every byte value, 0xFF (the Telnet escape) among them, goes out in the kernel.
  void SetUp() override {
    // XOR with a constant maps each block of 256 indices onto all 256 values, so the 0x300 bytes
    // hold each value three times. For example, i = 0xA5 gives 0xA5 ^ 0x5A = 0xFF.
    for (std::size_t i = 0; i < 0x300; ++i) (*images.ProgramImage)[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  }

  // These are the exact bytes the device must receive: one probe, sync and kernel, data records at
  // offsets 0, 128, ..., 640, and the end record. Six records of 128 bytes cover the 0x300 bytes.
  Bytes FullSession() const {
    const Image& program = *images.ProgramImage;
    Bytes wire = test::Concat({test::Probes(1), test::SyncAndKernel(*images.KernelImage)});
    for (std::size_t offset = 0; offset < 0x300; offset += 128)
      wire = test::Concat({wire, test::DataRecord(program, offset)});
    return test::Concat({wire, test::EndRecordBytes()});
  }

  // The image as bytes, compared with what the simulated device stored.
  Bytes Program() const { return Bytes(images.ProgramImage->begin(), images.ProgramImage->end()); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Message& message : feedback.messages) texts.push_back(message.text);
    return texts;
  }

  // Members are built in declaration order, so images, feedback and comPort exist before
  // downloader takes them.
  Images images = test::LoadedImages();
  test::RecordingFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader{comPort, images, feedback};
};

TEST_P(NetworkRun, ProgramsTheDeviceThroughSer2net) {
  test::SimulatedDevice device;
  test::Ser2net server(device.Path(), GetParam());
  downloader.ComPort1.SetPort(server.Url());
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::Programmed) << testing::PrintToString(MessageTexts());
  const sim::SessionResult session = device.Finish();
  EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations) << sim::Describe(session);
  EXPECT_EQ(session.wire, FullSession());
  EXPECT_EQ(session.image, Program());
  // A finished download must leave the network connection closed.
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

// The server puts a record on its line at 9600 baud while the device may
// already answer its first bytes. A 06 sent while the record is still on its
// way is no answer to it, even when the device then stays silent.
TEST_P(NetworkRun, AnAcknowledgeSentWhileTheServerStillSendsTheRecordIsNoAnswer) {
  // The device sends a stray RecordAccepted while record 1 is still arriving, then gives no reply
  // to that record. The run must end OutOfStep, with a message naming record 1, after the device
  // has received just that one record.
  test::SimulatedDevice device(
      {.strayInRecord = {{1, RecordAccepted}}, .recordReplies = {{1, std::nullopt}}});
  test::Ser2net server(device.Path(), GetParam());
  downloader.ComPort1.SetPort(server.Url());
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::OutOfStep) << testing::PrintToString(MessageTexts());
  EXPECT_NE(downloader.UnexpectedByte.find("while record 1 was sent"), std::string::npos)
      << downloader.UnexpectedByte;
  EXPECT_EQ(device.Finish().recordsReceived, 1);
}

TEST_P(NetworkRun, ComPortNameReachesTheServerThroughTheEnvironment) {
  test::SimulatedDevice device;
  test::Ser2net server(device.Path(), GetParam());
  ::setenv("QVR_COM2", server.Url().c_str(), 1);
  downloader.ComPort1.SetPort("COM2");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::Programmed) << testing::PrintToString(MessageTexts());
  ::unsetenv("QVR_COM2");
  EXPECT_EQ(device.Finish().image, Program());
}

TEST_P(NetworkRun, ServerGoingAwayMidTransferIsOnePortErrorMessage) {
  test::SimulatedDevice device;
  test::Ser2net server(device.Path(), GetParam());
  // The recorder kills ser2net from inside the progress callback once it holds two maxima and the
  // position reaches 128, that is, after the first 128-byte record.
  struct KillAtSecondRecord : test::RecordingFeedback {
    test::Ser2net* server = nullptr;
    void ShowProgress(const Progress& progress) override {
      RecordingFeedback::ShowProgress(progress);
      if (maxima.size() == 2 && progress.position == 128) server->Kill();
    }
  } killing;
  killing.server = &server;
  ComPort killedPort{WireLine};
  Downloader killed(killedPort, images, killing);
  killed.ComPort1.SetPort(server.Url());
  // Losing the server mid-transfer gives PortFailure and exactly two messages. The second is a
  // "COM Error" naming the URL and the lost connection, the port is left disconnected, and
  // progress goes back to 0.
  EXPECT_EQ(killed.ProgramDevice(), ProgramResult::PortFailure);
  ASSERT_EQ(killing.messages.size(), 2u);
  const Message& message = killing.messages[1];
  EXPECT_EQ(message.caption, "COM Error");
  EXPECT_NE(message.text.find(server.Url()), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("the connection was"), std::string::npos) << message.text;
  EXPECT_FALSE(killed.ComPort1.Connected());
  EXPECT_EQ(killing.positions.back(), 0);
}

TEST_P(NetworkRun, ServerWithNoListenerCannotBeOpened) {
  // A loopback port with nothing listening, so the connection is refused at once.
  const test::RefusingLoopbackPort refusing;
  const std::string url = test::LoopbackUrl(GetParam(), refusing.Port());
  downloader.ComPort1.SetPort(url);
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::CannotOpenPort);
  const std::string& error = downloader.ComPort1.OpenError();
  EXPECT_NE(error.find(url), std::string::npos) << error;
  EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
  // The window's message says why, as the command line does.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Reset QVR before proceding", "Cannot open COM port\n" + error}));
}

// ser2net lets one client at a time use the line; the second gets the
// notice "Port already in use" as bytes on the line and the connection
// closes. The tool cannot tell those bytes from the device's, so the run ends
// on the closed connection or on an illegal answer, whichever it meets first.
// Either way it fails, and the first client's download goes on undisturbed.
TEST_P(NetworkRun, ServerBusyWithAnotherClientFailsTheRunAndSparesTheFirst) {
  // The first client opens and holds the line before the second tries. Timing decides which of
  // three failures the second meets. The wire must still equal one full session, which shows that
  // no byte from the second client reached the device.
  test::SimulatedDevice device;
  test::Ser2net server(device.Path(), GetParam());
  test::RecordingFeedback firstFeedback;
  ComPort firstPort{WireLine};
  Downloader first(firstPort, images, firstFeedback);
  first.ComPort1.SetPort(server.Url());
  first.ComPort1.Open();
  ASSERT_TRUE(first.ComPort1.Connected()) << first.ComPort1.OpenError();

  downloader.ComPort1.SetPort(server.Url());
  const ProgramResult result = downloader.ProgramDevice();
  EXPECT_TRUE(result == ProgramResult::CannotOpenPort || result == ProgramResult::PortFailure ||
              result == ProgramResult::IllegalResponse)
      << testing::PrintToString(MessageTexts());
  downloader.ComPort1.Close();

  EXPECT_EQ(first.ProgramDevice(), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();
  EXPECT_EQ(session.wire, FullSession());
  EXPECT_EQ(session.image, Program());
}

// The name generator gives the instances the suffixes Raw and Rfc2217.
INSTANTIATE_TEST_SUITE_P(Modes, NetworkRun, testing::Values(NetworkMode::Raw, NetworkMode::Rfc2217),
                         [](const auto& mode) { return mode.param == NetworkMode::Raw ? "Raw" : "Rfc2217"; });

// A malformed name fails at Open and the error quotes it. Through a COMn mapping, rfind(..., 0) ==
// 0 checks that the message begins with the COM name followed by the mapped URL in parentheses.
TEST(NetworkPort, MalformedNameIsAnOpenErrorNamingIt) {
  for (const std::string name : {"tcp://127.0.0.1:0", "rfc2217://127.0.0.1"}) {
    ComPort port{WireLine};
    port.SetPort(name);
    port.Open();
    EXPECT_FALSE(port.Connected());
    EXPECT_NE(port.OpenError().find(name), std::string::npos) << port.OpenError();
  }
  ::setenv("QVR_COM3", "tcp://127.0.0.1", 1);
  ComPort mapped{WireLine};
  mapped.SetPort("COM3");
  mapped.Open();
  ::unsetenv("QVR_COM3");
  EXPECT_EQ(mapped.OpenError().rfind("COM3 (tcp://127.0.0.1", 0), 0u) << mapped.OpenError();
}

// A server on 127.0.0.1 that sends what the test says and keeps what it gets.
class ScriptedServer {
 public:
  // Port 0 from the zeroed address lets the kernel pick a free loopback port, which getsockname
  // reads back. The serving thread starts last, with its own copy of the script, once port_ is
  // known.
  explicit ScriptedServer(Bytes say) : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, say = std::move(say)] { Serve(say); });
  }
  // Shutting down the listener lets an accept still blocked with no client return on Linux, so the
  // join does not wait. The listener is closed only after the thread is done with it.
  ~ScriptedServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  int Port() const { return port_; }
  // What the client sent, once it has closed the connection.
  Bytes Heard() {
    thread_.join();
    return heard_;
  }

 private:
  // Serves one client: the whole script is sent at once, then everything received is kept until
  // the client closes or recv fails.
  void Serve(const Bytes& say) {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    EXPECT_EQ(::send(client, say.data(), say.size(), 0), static_cast<ssize_t>(say.size()));
    std::uint8_t buffer[256];
    for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
      heard_.insert(heard_.end(), buffer, buffer + n);
    ::close(client);
  }

  int listener_;
  int port_ = 0;
  std::thread thread_;
  Bytes heard_;
};

// True when needle appears as one contiguous run anywhere in haystack.
bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(NetworkPort, TelnetCommandsAndEscapedBytesNeverPassForTheDevicesAnswers) {
  using namespace telnet;
  // The script agrees to COM port control, offers option 1, sends a NOP, a subnegotiation, IAC IAC
  // and 0x06, and a second subnegotiation with a doubled 0xFF. Only 0xFF and 0x06 are data, so the
  // third read must time out.
  ScriptedServer server({Iac, Do,  ComPortOption, Iac, Will, 1,   Iac,  241,
                         Iac, Sb,  ComPortOption, 101, 0,    0,   0x25, 0x80,
                         Iac, Se,  Iac,           Iac, 0x06, Iac, Sb,   ComPortOption,
                         112, Iac, Iac,           Iac, Se});
  {
    ComPort port{WireLine};
    port.SetPort(test::LoopbackUrl(NetworkMode::Rfc2217, server.Port()));
    port.Open();
    ASSERT_TRUE(port.Connected()) << port.OpenError();
    EXPECT_EQ(port.Read(1000), 0xFF);
    EXPECT_EQ(port.Read(1000), 0x06);
    EXPECT_EQ(port.Read(200), std::nullopt);
    // A written 0xFF must go out doubled, as checked by IAC IAC 0x55. Leaving the scope closes the
    // port, so Heard can return.
    port.Write(0xFF);
    port.Write(0x55);
    port.Purge();
  }
  const Bytes heard = server.Heard();
  // The client must offer COM port control itself and set the line with codes 1 to 5, which carry
  // rate, data size, parity, stop size and control. Code 5 must be sent for each of the values 1,
  // 9, 12 and 14, and code 12 carries the purge.
  EXPECT_TRUE(Contains(heard, {Iac, Will, ComPortOption}));
  EXPECT_TRUE(Contains(heard, {Iac, Dont, 1})) << "an offered echo is refused";
  EXPECT_TRUE(Contains(heard, ComPortCommand(1, {0x00, 0x00, 0x25, 0x80}))) << "9600 baud";
  EXPECT_TRUE(Contains(heard, ComPortCommand(2, {8})));
  EXPECT_TRUE(Contains(heard, ComPortCommand(3, {1}))) << "no parity";
  EXPECT_TRUE(Contains(heard, ComPortCommand(4, {1}))) << "one stop bit";
  for (const std::uint8_t control : {1, 9, 12, 14})
    EXPECT_TRUE(Contains(heard, ComPortCommand(5, {control})));
  EXPECT_TRUE(Contains(heard, {Iac, Iac, 0x55}));
  EXPECT_TRUE(Contains(heard, ComPortCommand(12, {3}))) << "purge both ways";
}

TEST(NetworkPort, RawPortPassesEveryByteAsItIs) {
  // In raw mode, bytes that include 0xFF arrive exactly as sent, and a written 0xFF is not
  // doubled.
  ScriptedServer server({0xFF, 0xFB, 0x2C, 0x06});
  {
    ComPort port{WireLine};
    port.SetPort(test::LoopbackUrl(NetworkMode::Raw, server.Port()));
    port.Open();
    ASSERT_TRUE(port.Connected()) << port.OpenError();
    for (const std::uint8_t expected : {0xFF, 0xFB, 0x2C, 0x06}) EXPECT_EQ(port.Read(1000), expected);
    port.Write(0xFF);
    port.Write(0x00);
  }
  EXPECT_EQ(server.Heard(), (Bytes{0xFF, 0x00}));
}

// The sleep lets the three bytes arrive before Purge. The 100 ms Read that follows then shows they
// were dropped, not still on their way.
TEST(NetworkPort, RawPurgeDropsWhatHasArrived) {
  ScriptedServer server({0x15, 0x15, 0x15});
  ComPort port{WireLine};
  port.SetPort(test::LoopbackUrl(NetworkMode::Raw, server.Port()));
  port.Open();
  ASSERT_TRUE(port.Connected()) << port.OpenError();
  ::usleep(100'000);
  port.Purge();
  EXPECT_EQ(port.Read(100), std::nullopt);
}

TEST(NetworkPort, ServerThatRefusesLineControlIsAnOpenError) {
  using namespace telnet;
  // Only DONT for the COM port option is sent, and Open must fail with the refusal named.
  ScriptedServer server({Iac, Dont, ComPortOption});
  ComPort port{WireLine};
  port.SetPort(test::LoopbackUrl(NetworkMode::Rfc2217, server.Port()));
  port.Open();
  EXPECT_FALSE(port.Connected());
  EXPECT_NE(port.OpenError().find("refuses serial port control"), std::string::npos) << port.OpenError();
}

TEST(NetworkPort, TelnetServerThatNeverAnswersIsAnOpenErrorNotAHang) {
  // The empty script means the server accepts and sends nothing. Open must give up with "did not
  // answer", and the thread ends when the port closes.
  ScriptedServer server({});
  ComPort port{WireLine};
  port.SetPort(test::LoopbackUrl(NetworkMode::Rfc2217, server.Port()));
  port.Open();
  EXPECT_FALSE(port.Connected());
  EXPECT_NE(port.OpenError().find("did not answer"), std::string::npos) << port.OpenError();
}

}  // namespace
}  // namespace qvr
