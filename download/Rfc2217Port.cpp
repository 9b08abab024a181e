#include <chrono>
#include <deque>

#include "ConnectionFailures.h"
#include "NetworkPorts.h"
#include "Telnet.h"

namespace qvr {

namespace {

using namespace telnet;

// A server that has not agreed to the COM port option by then never will.
constexpr int NegotiationTimeoutMs = 5000;

// COM port option commands and values, client to server.
constexpr std::uint8_t SetBaudRate = 1;
constexpr std::uint8_t SetDataSize = 2;
constexpr std::uint8_t SetParity = 3;
constexpr std::uint8_t SetStopSize = 4;
constexpr std::uint8_t SetControl = 5;
constexpr std::uint8_t PurgeData = 12;
constexpr std::uint8_t ParityNone = 1;
constexpr std::uint8_t OneStopBit = 1;
constexpr std::uint8_t NoFlowControl = 1;
constexpr std::uint8_t DtrOff = 9;
constexpr std::uint8_t RtsOff = 12;
constexpr std::uint8_t NoInboundFlowControl = 14;
constexpr std::uint8_t PurgeBoth = 3;

// 9600 baud, 8N1, no flow control, DTR and RTS inactive.
std::vector<std::uint8_t> LineSettings() {
  std::vector<std::uint8_t> bytes;
  for (const auto& [command, value] :
       std::initializer_list<std::pair<std::uint8_t, std::vector<std::uint8_t>>>{
           {SetBaudRate, {0x00, 0x00, 0x25, 0x80}},
           {SetDataSize, {8}},
           {SetParity, {ParityNone}},
           {SetStopSize, {OneStopBit}},
           {SetControl, {NoFlowControl}},
           {SetControl, {NoInboundFlowControl}},
           {SetControl, {DtrOff}},
           {SetControl, {RtsOff}},
       }) {
    const std::vector<std::uint8_t> subnegotiation = ComPortCommand(command, value);
    bytes.insert(bytes.end(), subnegotiation.begin(), subnegotiation.end());
  }
  return bytes;
}

// A line behind a Telnet server with the COM port option (RFC 2217): the
// server sets the line up and purges it on request, and data bytes 0xFF are
// doubled both ways.
class Rfc2217Port : public PortBackend {
 public:
  Rfc2217Port(std::string portName, const NetworkAddress& address);

  void Purge() override { Discard(PurgeBoth); }
  // As for a raw port: when the server's line has sent a byte is not seen here.
  void Drain() override {}
  void Write(std::uint8_t byte) override {
    ReportAsPortError(name_, "cannot write", [&] { connection_.SendToDevice(Escape(byte)); });
  }
  std::optional<std::uint8_t> Read(int timeoutMs) override {
    if (!early_.empty()) {
      const std::uint8_t byte = early_.front();
      early_.pop_front();
      return byte;
    }
    return ReportAsPortError(name_, "cannot read", [&] { return NextDataByte(timeoutMs); });
  }

 private:
  // Takes one byte from the server, answering the commands it completes;
  // false when none came within `timeoutMs`. A data byte lands in `data`.
  bool TakeByte(int timeoutMs, std::optional<std::uint8_t>& data);
  // Receives until a data byte arrives.
  std::optional<std::uint8_t> NextDataByte(int timeoutMs);
  void Discard(std::uint8_t what);

  std::string name_;
  TcpConnection connection_;
  Decoder decoder_;
  std::deque<std::uint8_t> early_;  // data that came while the option was negotiated
};

Rfc2217Port::Rfc2217Port(std::string portName, const NetworkAddress& address)
    : name_(std::move(portName)), connection_(address) {
  connection_.Send(Offer());
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(NegotiationTimeoutMs);
  while (decoder_.ComPort() == ComPortAnswer::None && Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::optional<std::uint8_t> data;
    if (TakeByte(static_cast<int>(left.count()), data) && data) early_.push_back(*data);
  }
  if (decoder_.ComPort() == ComPortAnswer::None) {
    throw ConnectionError("the server did not answer the request for serial port control (RFC 2217)");
  }
  if (decoder_.ComPort() == ComPortAnswer::Refused) {
    throw ConnectionError(
        "the server refuses serial port control (RFC 2217); is it a raw TCP port (tcp://)?");
  }
  connection_.Send(LineSettings());
}

std::optional<std::uint8_t> Rfc2217Port::NextDataByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::optional<std::uint8_t> data;
    if (!TakeByte(static_cast<int>(std::max<std::int64_t>(left.count(), 0)), data)) return std::nullopt;
    if (data) {
      connection_.NoteAnswer();
      return data;
    }
  }
}

bool Rfc2217Port::TakeByte(int timeoutMs, std::optional<std::uint8_t>& data) {
  const std::optional<std::uint8_t> received = connection_.Receive(timeoutMs);
  if (!received) return false;
  data = decoder_.Feed(*received);
  if (const std::vector<std::uint8_t> replies = decoder_.TakeReplies(); !replies.empty()) {
    connection_.Send(replies);
  }
  return true;
}

void Rfc2217Port::Discard(std::uint8_t what) {
  ReportAsPortError(name_, "cannot purge", [&] {
    connection_.Send(ComPortCommand(PurgeData, {what}));
    early_.clear();
    // Commands among the dropped bytes still count, so they go through the decoder.
    std::optional<std::uint8_t> dropped;
    while (TakeByte(0, dropped)) {
    }
  });
}

}  // namespace

std::unique_ptr<PortBackend> OpenRfc2217Port(const std::string& portName, const NetworkAddress& address,
                                             std::string& error) {
  return OpenConnectedPort<Rfc2217Port>(portName, address, error);
}

}  // namespace qvr
