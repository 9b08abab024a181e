#include "ports/PortBackend.h"
#include "ports/TcpConnection.h"

namespace qvr {

namespace {

// A line whose bytes go as they are over TCP. The server runs the line, so
// purging can only drop what has already arrived here, and only that: a
// server that never stops sending does not hold the purge.
class TcpPort : public PortBackend {
 public:
  TcpPort(const PortAddress& port, const PortOptions& options) : connection_(port, options) {}

  void Purge() override { connection_.TakeWaiting("cannot purge"); }
  void Finish() override { connection_.Finish(); }
  void Drain() override { connection_.Drain(); }
  void Write(std::uint8_t byte) override { connection_.SendToLine({byte}, 1); }
  std::optional<std::uint8_t> Read(int timeoutMs) override {
    const std::optional<std::uint8_t> byte = connection_.Receive(timeoutMs);
    if (byte) connection_.NoteDeviceByte();
    return byte;
  }

 private:
  TcpConnection connection_;
};

}  // namespace

std::unique_ptr<PortBackend> OpenTcpPort(const PortAddress& port, const PortOptions& options) {
  return std::make_unique<TcpPort>(port, options);
}

}  // namespace qvr
