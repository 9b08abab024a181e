#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ports/PortBackend.h"

namespace qvr {

// The port a download speaks to, by name: COM1..COM256, a device path, a
// network port or a USB adapter. Opening picks the backend for what the name
// stands for; a port that cannot be opened stays closed and OpenError() says why.
class ComPort {
 public:
  explicit ComPort(LineSettings line) : options_{.line = line} {}

  // Renaming an open port closes it and opens the new one.
  void SetPort(const std::string& name);
  const std::string& Port() const { return name_; }
  // What the name stands for: where the port was last opened, or, until it
  // is opened again, where it will be. The name is resolved once for each
  // open, so that a device that moved (an adapter plugged into another
  // socket, a port come back after it was gone) is opened where it is now.
  const PortAddress& Address() const;
  // True when the port is on a serial device server.
  bool OnNetwork() const { return Address().OnNetwork(); }

  // Does nothing when already open. A line that hung up while idle counts
  // as closed and is opened afresh. Throws Interrupted when the user stops
  // it while it connects.
  void Open();
  bool Connected() const { return backend_ && backend_->IsOpen(); }
  // Why the last Open failed, naming the port; empty after a good one.
  const std::string& OpenError() const { return openError_; }
  void Close() { backend_.reset(); }
  // Ends the session: what was written has reached the device's line (see
  // PortBackend::Finish); throws PortError when it may not have.
  void Finish();

  // Each of these throws PortError when the port is not open or fails.
  void Purge();
  void Write(std::uint8_t byte);
  void Drain();
  std::optional<std::uint8_t> Read(int timeoutMs);

  // The USB adapter's latency timer of the open port, when it has one.
  std::optional<AdapterLatency> Latency() const;

  // When set, waits of the port that could last end with Interrupted.
  void SetInterruptFlag(InterruptFlag flag) { options_.interrupt = flag; }

 private:
  PortBackend& OpenBackend();

  PortOptions options_;
  std::string name_ = ComPortName(1);
  // The resolution of name_ that the next open takes, or that the last one took.
  mutable std::optional<PortAddress> address_;
  bool addressOpened_ = false;  // the next open resolves the name anew
  std::string openError_;
  std::unique_ptr<PortBackend> backend_;
};

}  // namespace qvr
