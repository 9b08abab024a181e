#pragma once

#include <optional>

namespace qvr {

// Asks the serial driver of an open port to pass each received byte on at
// once instead of batching it (ASYNC_LOW_LATENCY), and gives the flag back
// as it was when destroyed, while the port is still open. A driver that does
// not support the request (a pseudo-terminal) is left as it is.
class LowLatencyRequest {
 public:
  explicit LowLatencyRequest(int fd);
  ~LowLatencyRequest();
  LowLatencyRequest(const LowLatencyRequest&) = delete;
  LowLatencyRequest& operator=(const LowLatencyRequest&) = delete;

 private:
  int fd_;
  std::optional<bool> wasLowLatency_;  // nothing when the driver refused
};

}  // namespace qvr
