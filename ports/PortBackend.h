#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ports/AdapterLatency.h"
#include "ports/LineSettings.h"
#include "ports/PortName.h"

namespace qvr {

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

  // False once the line hung up while it lay idle and was let go; the port
  // must then be opened afresh.
  virtual bool IsOpen() const { return true; }
  // The delay a USB adapter adds to every reply, when the line has one.
  virtual std::optional<AdapterLatency> Latency() const { return std::nullopt; }
};

// Opens `port` with `line`, by the backend its kind needs; throws PortError.
std::unique_ptr<PortBackend> OpenPortBackend(const PortAddress& port, const LineSettings& line);

// The backends, one file each.
std::unique_ptr<PortBackend> OpenSerialPort(const PortAddress& port, const LineSettings& line);
std::unique_ptr<PortBackend> OpenTcpPort(const PortAddress& port, const LineSettings& line);
std::unique_ptr<PortBackend> OpenRfc2217Port(const PortAddress& port, const LineSettings& line);

}  // namespace qvr
