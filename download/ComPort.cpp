/*
 * Keeps one backend for the open port, made by OpenPortBackend; every I/O call goes through
 * OpenBackend, which throws PortError when no backend is open.
 */
#include "ComPort.h"

#include "PortError.h"
#include "PortNames.h"

namespace qvr {

void ComPort::SetPort(const std::string& name) {
  // The same name keeps an open port as it is.
  if (name == name_) return;
  const bool wasOpen = Connected();
  Close();
  name_ = name;
  if (wasOpen) Open();
}

void ComPort::Open() {
  if (Connected()) return;
  // The old backend, such as a line that hung up, is let go before a new one is made for the same
  // name.
  backend_.reset();
  openError_.clear();
  backend_ = OpenPortBackend(name_, openError_);
  if (!backend_ || !latencyNotice_) return;
  if (const auto latency = backend_->Latency()) latencyNotice_(*latency);
}

PortBackend& ComPort::OpenBackend() {
  if (!backend_) throw PortError(DescribePort(name_) + ": port is not open");
  return *backend_;
}

void ComPort::Purge() { OpenBackend().Purge(); }

void ComPort::Write(std::uint8_t byte) { OpenBackend().Write(byte); }

void ComPort::Drain() { OpenBackend().Drain(); }

std::optional<std::uint8_t> ComPort::Read(int timeoutMs) { return OpenBackend().Read(timeoutMs); }

}  // namespace qvr
