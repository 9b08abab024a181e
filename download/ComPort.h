#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PortBackend.h"

namespace qvr {

// The port the download speaks to, by name: "COM1".."COM4", a device path,
// or whatever else a backend understands. Opening it picks the backend; a
// port that cannot be opened stays closed and OpenError() says why.
class ComPort {
 public:
  // Renaming an open port closes it and opens the new one.
  void SetPort(const std::string& name);
  const std::string& Port() const { return name_; }

  // Does nothing when already open. A line that hung up while idle counts
  // as closed and is opened afresh.
  void Open();
  bool Connected() const { return backend_ && backend_->IsOpen(); }
  const std::string& OpenError() const { return openError_; }
  void Close() { backend_.reset(); }

  // Each of these throws PortError when the port is not open or fails.
  void Purge();
  void Write(std::uint8_t byte);
  void Drain();
  std::optional<std::uint8_t> Read(int timeoutMs);

  // Called after each open of a line whose USB adapter has a latency timer.
  using LatencyNotice = std::function<void(const AdapterLatency&)>;
  void SetLatencyNotice(LatencyNotice notice) { latencyNotice_ = std::move(notice); }

 private:
  PortBackend& OpenBackend();

  std::string name_ = "COM1";
  std::string openError_;
  std::unique_ptr<PortBackend> backend_;
  LatencyNotice latencyNotice_;
};

}  // namespace qvr
