#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/Interrupted.h"
#include "ports/AdapterLatency.h"
#include "ports/LineSettings.h"
#include "ports/PortName.h"

namespace qvr {

// What every backend is opened with: the line's rate, and the user's wish to
// stop, which ends any wait of the port that could last (connecting,
// negotiating, a server that stops reading) with Interrupted.
struct PortOptions {
  LineSettings line;
  InterruptFlag interrupt = nullptr;
};

// One open line to a device: a serial port of this PC or a port on a serial
// device server. It is open from construction (which throws PortError when
// it cannot open) to destruction. Failures of the line throw PortError.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  // Discards what was received and not read, and what was not yet sent.
  virtual void Purge() = 0;
  // Returns once the byte has been handed to the line.
  virtual void Write(std::uint8_t byte) = 0;
  // Returns once everything written has left for the device: the UART's
  // queue is empty, or the bytes have had their time on a server's line.
  virtual void Drain() = 0;
  // One byte, or nothing when none arrives within `timeoutMs`.
  virtual std::optional<std::uint8_t> Read(int timeoutMs) = 0;
  // Ends the session with the device: returns once what was written has
  // reached the device's line and, on a network port, the server has let the
  // connection go. A failure meanwhile throws PortError: the last bytes may
  // not have reached the device. The port is closed afterwards either way.
  virtual void Finish() { Drain(); }

  // False once the line hung up while it lay idle and was let go; the port
  // must then be opened afresh.
  virtual bool IsOpen() const { return true; }
  // The delay a USB adapter adds to every reply, when the line has one.
  virtual std::optional<AdapterLatency> Latency() const { return std::nullopt; }
};

// Opens `port` by the backend its kind needs; throws PortError (its fault,
// when it has one), or Interrupted when the user stops it.
std::unique_ptr<PortBackend> OpenPortBackend(const PortAddress& port, const PortOptions& options);

// The backends, one file each.
std::unique_ptr<PortBackend> OpenSerialPort(const PortAddress& port, const PortOptions& options);
std::unique_ptr<PortBackend> OpenTcpPort(const PortAddress& port, const PortOptions& options);
std::unique_ptr<PortBackend> OpenRfc2217Port(const PortAddress& port, const PortOptions& options);

}  // namespace qvr
