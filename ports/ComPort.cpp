/*
 * ComPort keeps a port name, its resolution and at most one open backend. Open resolves the name
 * afresh after each earlier open and records a failure in openError_ instead of throwing. Every
 * read or write goes through OpenBackend, which throws while nothing is open.
 */
#include "ports/ComPort.h"

#include "ports/PortError.h"

namespace qvr {

std::unique_ptr<PortBackend> OpenPortBackend(const PortAddress& port, const PortOptions& options) {
  // An address whose resolution carried a fault is refused before any backend is tried.
  if (!port.fault.empty()) throw PortError(port.fault);
  switch (port.kind) {
    case PortKind::Serial:
      return OpenSerialPort(port, options);
    case PortKind::RawTcp:
      return OpenTcpPort(port, options);
    case PortKind::Rfc2217:
      return OpenRfc2217Port(port, options);
  }
  throw PortError(port.description + ": unknown kind of port");
}

void ComPort::SetPort(const std::string& name) {
  if (name == name_) return;
  const bool wasOpen = Connected();
  Close();
  name_ = name;
  address_.reset();
  // The next Open uses this fresh resolution rather than resolving the name once more.
  addressOpened_ = false;
  if (wasOpen) Open();
}

const PortAddress& ComPort::Address() const {
  if (!address_) address_ = ResolvePort(name_);
  return *address_;
}

void ComPort::Open() {
  if (Connected()) return;
  backend_.reset();
  openError_.clear();
  // A first Open uses what Address() already cached. A later one drops it, so that a device that
  // moved is found where it is now.
  if (addressOpened_) address_.reset();
  addressOpened_ = true;
  try {
    backend_ = OpenPortBackend(Address(), options_);
  } catch (const PortError& error) {
    // Only PortError is caught; Interrupted leaves Open.
    openError_ = error.what();
  }
}

PortBackend& ComPort::OpenBackend() {
  if (!backend_) throw PortError(name_ + ": port is not open");
  return *backend_;
}

void ComPort::Purge() { OpenBackend().Purge(); }

void ComPort::Write(std::uint8_t byte) { OpenBackend().Write(byte); }

void ComPort::Drain() { OpenBackend().Drain(); }

void ComPort::Finish() { OpenBackend().Finish(); }

std::optional<std::uint8_t> ComPort::Read(int timeoutMs) { return OpenBackend().Read(timeoutMs); }

std::optional<AdapterLatency> ComPort::Latency() const {
  return backend_ ? backend_->Latency() : std::nullopt;
}

}  // namespace qvr
