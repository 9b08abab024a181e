#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <QSerialPort>
#include <QSerialPortInfo>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/Deadline.h"
#include "ports/LowLatencyRequest.h"
#include "ports/PortBackend.h"
#include "ports/PortError.h"
#include "ports/PortHolder.h"
#include "ports/PortPermission.h"

namespace qvr {

namespace {

// A byte leaves in about a millisecond at the download's rate; a write that has not
// gone out after this long means a stuck driver or adapter.
constexpr int WriteTimeoutMs = 2000;

void ConfigureLine(QSerialPort& port, const LineSettings& line) {
  port.setBaudRate(line.baud);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
}

// Pseudo-terminals and some adapters have no modem lines; the line is
// usable without them, so a refusal here is not a failure.
void HoldModemLinesInactive(QSerialPort& port) {
  port.setDataTerminalReady(false);
  port.setRequestToSend(false);
  port.clearError();
}

bool HungUp(int fd) {
  pollfd line{fd, POLLIN, 0};
  return ::poll(&line, 1, 0) == 1 && (line.revents & POLLHUP);
}

// A line that hung up reads as end of file, for which Qt reports whatever
// errno happened to hold; say what really happened instead.
std::string FailureReason(QSerialPort& port) {
  if (HungUp(port.handle())) return "the line was hung up";
  return port.errorString().toStdString();
}

// The local serial port, open from construction until destruction or until
// the line hangs up while idle.
class SerialPort : public PortBackend {
 public:
  SerialPort(const PortAddress& port, const PortOptions& options);

  bool IsOpen() const override { return port_.isOpen(); }
  std::optional<AdapterLatency> Latency() const override { return latency_; }
  void Purge() override;
  void Write(std::uint8_t byte) override;
  void Drain() override;
  std::optional<std::uint8_t> Read(int timeoutMs) override;

 private:
  [[noreturn]] void FailToOpen() const;
  void LockDevice();
  void ReadAdapterLatency();
  void WatchForHangUp();
  void LetGoOfHungUpLine();
  [[noreturn]] void Fail(const std::string& what);

  const PortAddress address_;
  QSerialPort port_;
  // After port_, so that the flag goes back while the port is still open.
  std::optional<LowLatencyRequest> lowLatency_;
  std::optional<AdapterLatency> latency_;
  bool hungUp_ = false;  // the line hung up and was let go of
};

SerialPort::SerialPort(const PortAddress& port, const PortOptions& options) : address_(port) {
  port_.setPortName(QString::fromStdString(address_.device));
  ConfigureLine(port_, options.line);
  if (!port_.open(QIODevice::ReadWrite)) FailToOpen();
  LockDevice();
  HoldModemLinesInactive(port_);
  lowLatency_.emplace(port_.handle());
  ReadAdapterLatency();
  WatchForHangUp();
}

// Qt refuses a device locked by another program and one this user may not
// open alike, as a permission error; tell them apart.
void SerialPort::FailToOpen() const {
  const std::string& port = address_.description;
  if (port_.error() != QSerialPort::PermissionError)
    throw PortError(port + ": " + port_.errorString().toStdString());
  if (AccessDenied(address_.device)) throw PortError(PermissionDeniedMessage(port, address_.device));
  throw PortError(PortInUseMessage(port, address_.device));
}

// The lock file keeps out programs that look for it, and keeps out only
// those; programs that lock the device itself (flock) are kept out here, and
// they are kept out of it while this port is open. A device that cannot be
// locked this way at all is used unlocked, as before.
void SerialPort::LockDevice() {
  if (::flock(port_.handle(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  port_.close();
  throw PortError(PortInUseMessage(address_.description, address_.device));
}

void SerialPort::ReadAdapterLatency() {
  struct stat node {};
  if (::fstat(port_.handle(), &node) != 0 || !S_ISCHR(node.st_mode)) return;
  latency_ = qvr::ReadAdapterLatency(address_.description, node.st_rdev, SysfsRoot());
}

// A line that hangs up while the port lies open and idle leaves Qt's read
// notifier firing without end, a whole core's worth. Let go of the line
// instead, once back in the event loop (not inside Qt's own handler), so the
// next Open starts afresh. A download in progress meets the hang-up in Read
// or Write, whether the line is still held or was let go of meanwhile (the
// window runs the event loop while it waits).
void SerialPort::WatchForHangUp() {
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_, [this](QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ResourceError && !(error == QSerialPort::ReadError && HungUp(port_.handle()))) {
      return;
    }
    QMetaObject::invokeMethod(
        &port_, [this] { LetGoOfHungUpLine(); }, Qt::QueuedConnection);
  });
}

void SerialPort::LetGoOfHungUpLine() {
  if (!port_.isOpen()) return;
  lowLatency_.reset();
  port_.close();
  hungUp_ = true;
}

void SerialPort::Purge() {
  if (!port_.isOpen() || !port_.clear(QSerialPort::AllDirections)) Fail("cannot purge");
}

void SerialPort::Write(std::uint8_t byte) {
  const char data = static_cast<char>(byte);
  if (!port_.isOpen() || port_.write(&data, 1) != 1) Fail("cannot write");
  // flush() hands the byte to the driver at once: one system call a byte.
  port_.flush();
  while (port_.bytesToWrite() > 0) {
    if (!port_.waitForBytesWritten(WriteTimeoutMs)) Fail("cannot write");
  }
  if (port_.error() != QSerialPort::NoError) Fail("cannot write");
}

// tcdrain() alone has no time-out, so first wait, bounded like a write, for
// the driver's queue to empty; tcdrain() then only waits for the last bytes
// in the adapter, which the driver bounds itself.
void SerialPort::Drain() {
#ifdef __linux__
  const Deadline deadline = Deadline::In(WriteTimeoutMs);
  int queued = 0;
  while (::ioctl(port_.handle(), TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (deadline.Passed()) Fail("cannot write");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
#endif
  while (::tcdrain(port_.handle()) != 0) {
    if (errno != EINTR) Fail("cannot write");
  }
}

std::optional<std::uint8_t> SerialPort::Read(int timeoutMs) {
  if (!port_.isOpen()) Fail("cannot read");
  if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(timeoutMs)) {
    if (port_.error() != QSerialPort::TimeoutError) Fail("cannot read");
    // Qt keeps a time-out as the port's error until it is cleared.
    port_.clearError();
    return std::nullopt;
  }
  char data = 0;
  if (port_.read(&data, 1) != 1) Fail("cannot read");
  return static_cast<std::uint8_t>(data);
}

void SerialPort::Fail(const std::string& what) {
  const std::string reason = hungUp_ ? "the line was hung up" : FailureReason(port_);
  port_.clearError();
  throw PortError(address_.description + ": " + what + ": " + reason);
}

}  // namespace

std::unique_ptr<PortBackend> OpenSerialPort(const PortAddress& port, const PortOptions& options) {
  return std::make_unique<SerialPort>(port, options);
}

}  // namespace qvr
