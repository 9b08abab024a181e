#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AdapterLatency.h"

namespace qvr {

// One open line to a device: a local serial port or a port on the network.
// Destroying it closes the line. Failures of the line itself throw
// PortError, whose text names the port and the reason.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  // Discards what was received and not read, and what was not yet sent.
  virtual void Purge() = 0;
  // Returns once the byte has been handed to the line.
  virtual void Write(std::uint8_t byte) = 0;
  // Returns once everything written has left for the device, as far as the
  // line can tell.
  virtual void Drain() = 0;
  // One byte, or nothing when none arrives within `timeoutMs`.
  virtual std::optional<std::uint8_t> Read(int timeoutMs) = 0;

  // False once the line hung up while it lay idle and was let go; the port
  // must then be opened afresh.
  virtual bool IsOpen() const { return true; }
  // The delay a USB adapter adds to every reply, when the line has one.
  virtual std::optional<AdapterLatency> Latency() const { return std::nullopt; }
};

// Opens the port called `portName` with the line settings of the download,
// choosing the backend from the name. On failure returns null and says why
// in `error`, naming the port.
std::unique_ptr<PortBackend> OpenPortBackend(const std::string& portName, std::string& error);

}  // namespace qvr
