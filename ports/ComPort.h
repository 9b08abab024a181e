#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ports/PortBackend.h"

namespace qvr {

// The port a download speaks to, by name: "COM1".."COM4", a device path or
// a network port. Opening resolves the name and picks the backend; a port
// that cannot be opened stays closed and OpenError() says why.
class ComPort {
 public:
  explicit ComPort(LineSettings line) : options_{.line = line} {}

  // Renaming an open port closes it and opens the new one.
  void SetPort(const std::string& name);
  const std::string& Port() const { return name_; }
  // True when the name stands for a port on a serial device server.
  bool OnNetwork() const { return NamesNetworkPort(DeviceForPort(name_)); }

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
  std::string name_ = "COM1";
  std::string openError_;
  std::unique_ptr<PortBackend> backend_;
};

}  // namespace qvr
