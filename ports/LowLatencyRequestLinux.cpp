/*
 * SetLowLatency reads the driver's serial flags, switches ASYNC_LOW_LATENCY to the wanted state
 * only when it differs, and returns the earlier state. The constructor turns the flag on, and the
 * destructor puts that earlier state back.
 */
#include "ports/LowLatencyRequest.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace qvr {

namespace {

#ifdef __linux__
std::optional<bool> SetLowLatency(int fd, bool on) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return std::nullopt;
  const bool was = (serial.flags & ASYNC_LOW_LATENCY) != 0;
  if (was != on) {
    serial.flags = on ? serial.flags | ASYNC_LOW_LATENCY : serial.flags & ~ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
  }
  return was;
}
#else
std::optional<bool> SetLowLatency(int, bool) { return std::nullopt; }
#endif

}  // namespace

LowLatencyRequest::LowLatencyRequest(int fd) : fd_(fd), wasLowLatency_(SetLowLatency(fd, true)) {}

LowLatencyRequest::~LowLatencyRequest() {
  if (wasLowLatency_) SetLowLatency(fd_, *wasLowLatency_);
}

}  // namespace qvr
