#include <deque>

#include "common/Deadline.h"
#include "ports/PortBackend.h"
#include "ports/PortError.h"
#include "ports/TcpConnection.h"
#include "ports/Telnet.h"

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
constexpr std::uint8_t EightDataBits = 8;
constexpr std::uint8_t ParityNone = 1;
constexpr std::uint8_t OneStopBit = 1;
constexpr std::uint8_t NoFlowControl = 1;
constexpr std::uint8_t DtrOff = 9;
constexpr std::uint8_t RtsOff = 12;
constexpr std::uint8_t NoInboundFlowControl = 14;
constexpr std::uint8_t PurgeBoth = 3;

// The rate, 8N1, no flow control, DTR and RTS inactive.
std::vector<std::uint8_t> LineCommands(const LineSettings& line) {
  const auto baud = static_cast<std::uint32_t>(line.baud);
  const std::vector<std::uint8_t> rate{static_cast<std::uint8_t>(baud >> 24),
                                       static_cast<std::uint8_t>(baud >> 16),
                                       static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  std::vector<std::uint8_t> bytes;
  for (const auto& [command, value] :
       std::initializer_list<std::pair<std::uint8_t, std::vector<std::uint8_t>>>{
           {SetBaudRate, rate},
           {SetDataSize, {EightDataBits}},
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
  Rfc2217Port(const PortAddress& port, const PortOptions& options);

  void Purge() override;
  void Drain() override { connection_.Drain(); }
  void Finish() override { connection_.Finish(); }
  void Write(std::uint8_t byte) override { connection_.SendToLine(Escape(byte), 1); }
  std::optional<std::uint8_t> Read(int timeoutMs) override;

 private:
  // Takes one byte from the server, answering the commands it completes;
  // false when none came within `timeoutMs`. A data byte lands in `data`.
  bool TakeByte(int timeoutMs, std::optional<std::uint8_t>& data, const char* what);
  // Decodes one byte from the server, answering the commands it completes.
  std::optional<std::uint8_t> Decode(std::uint8_t byte, const char* what);

  TcpConnection connection_;
  Decoder decoder_;
  std::deque<std::uint8_t> early_;  // data that came while the option was negotiated
};

Rfc2217Port::Rfc2217Port(const PortAddress& port, const PortOptions& options) : connection_(port, options) {
  const char* negotiating = "cannot set up the line";
  connection_.Send(Offer(), negotiating);
  const Deadline deadline = Deadline::In(NegotiationTimeoutMs);
  while (decoder_.ComPort() == ComPortAnswer::None && !deadline.Passed()) {
    std::optional<std::uint8_t> data;
    if (TakeByte(deadline.LeftMs(), data, negotiating) && data) early_.push_back(*data);
  }
  if (decoder_.ComPort() == ComPortAnswer::None) {
    throw PortError(port.description +
                    ": the server did not answer the request for serial port control (RFC 2217)");
  }
  if (decoder_.ComPort() == ComPortAnswer::Refused) {
    throw PortError(port.description +
                    ": the server refuses serial port control (RFC 2217); is it a raw TCP port (tcp://)?");
  }
  connection_.Send(LineCommands(options.line), negotiating);
}

std::optional<std::uint8_t> Rfc2217Port::Read(int timeoutMs) {
  if (!early_.empty()) {
    const std::uint8_t byte = early_.front();
    early_.pop_front();
    return byte;
  }
  const Deadline deadline = Deadline::In(timeoutMs);
  for (;;) {
    std::optional<std::uint8_t> data;
    // Commands from the server count against the wait, however many come.
    if (!TakeByte(deadline.LeftMs(), data, "cannot read")) return std::nullopt;
    if (data) {
      connection_.NoteDeviceByte();
      return data;
    }
    if (deadline.Passed()) return std::nullopt;
  }
}

bool Rfc2217Port::TakeByte(int timeoutMs, std::optional<std::uint8_t>& data, const char* what) {
  const std::optional<std::uint8_t> received = connection_.Receive(timeoutMs, what);
  if (!received) return false;
  data = Decode(*received, what);
  return true;
}

std::optional<std::uint8_t> Rfc2217Port::Decode(std::uint8_t byte, const char* what) {
  const std::optional<std::uint8_t> data = decoder_.Feed(byte);
  if (const std::vector<std::uint8_t> replies = decoder_.TakeReplies(); !replies.empty()) {
    connection_.Send(replies, what);
  }
  return data;
}

// Drops what has arrived, not what keeps coming. Commands among the dropped
// bytes still count, so they go through the decoder.
void Rfc2217Port::Purge() {
  const char* what = "cannot purge";
  connection_.Send(ComPortCommand(PurgeData, {PurgeBoth}), what);
  early_.clear();
  for (const std::uint8_t byte : connection_.TakeWaiting(what)) Decode(byte, what);
}

}  // namespace

std::unique_ptr<PortBackend> OpenRfc2217Port(const PortAddress& port, const PortOptions& options) {
  return std::make_unique<Rfc2217Port>(port, options);
}

}  // namespace qvr
