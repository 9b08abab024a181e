#include "ConnectionFailures.h"
#include "NetworkPorts.h"

namespace qvr {

namespace {

// A line whose bytes go as they are over TCP. The server runs the line, so
// purging can only drop what has already arrived here.
class TcpPort : public PortBackend {
 public:
  TcpPort(std::string portName, const NetworkAddress& address)
      : name_(std::move(portName)), connection_(address) {}

  void Purge() override {
    ReportAsPortError(name_, "cannot purge", [&] { connection_.DiscardReceived(); });
  }
  // The server's line sends on its own time, which the connection cannot
  // see; each byte has left at once (Nagle is off), which is all it can tell.
  void Drain() override {}
  void Write(std::uint8_t byte) override {
    ReportAsPortError(name_, "cannot write", [&] { connection_.SendToDevice({byte}); });
  }
  std::optional<std::uint8_t> Read(int timeoutMs) override {
    return ReportAsPortError(name_, "cannot read", [&] {
      const std::optional<std::uint8_t> byte = connection_.Receive(timeoutMs);
      if (byte) connection_.NoteAnswer();
      return byte;
    });
  }

 private:
  std::string name_;
  TcpConnection connection_;
};

}  // namespace

std::unique_ptr<PortBackend> OpenTcpPort(const std::string& portName, const NetworkAddress& address,
                                         std::string& error) {
  return OpenConnectedPort<TcpPort>(portName, address, error);
}

}  // namespace qvr
