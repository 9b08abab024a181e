#include "SerialPort.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <QSerialPort>
#include <QSerialPortInfo>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "LowLatencyRequest.h"
#include "PortError.h"
#include "PortHolder.h"
#include "PortNames.h"
#include "PortPermission.h"

namespace qvr {

namespace {

// A byte leaves at about 1 ms per byte at 9600 baud; a write that has not
// gone out after this long means a stuck driver or adapter.
constexpr int WriteTimeoutMs = 2000;

void ConfigureLine(QSerialPort& port) {
  port.setBaudRate(QSerialPort::Baud9600);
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

// One device has many names (/dev/serial/by-id/... and /dev/ttyUSB0, a
// symlink and the pty it points to); its lock file must be the same under all of them.
std::string ResolvedDevice(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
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
  SerialPort(std::string portName, std::string& error);

  bool IsOpen() const override { return port_.isOpen(); }
  std::optional<AdapterLatency> Latency() const override { return latency_; }
  void Purge() override;
  void Write(std::uint8_t byte) override;
  void Drain() override;
  std::optional<std::uint8_t> Read(int timeoutMs) override;

 private:
  std::string OpenFailure() const;
  bool LockDevice(std::string& error);
  void ReadAdapterLatency();
  void WatchForHangUp();
  void LetGoOfHungUpLine();
  [[noreturn]] void Fail(const std::string& what);

  std::string name_;
  std::string device_;
  QSerialPort port_;
  // After port_, so that the flag goes back while the port is still open.
  std::optional<LowLatencyRequest> lowLatency_;
  std::optional<AdapterLatency> latency_;
  bool hungUp_ = false;  // the line hung up and was let go of
};

SerialPort::SerialPort(std::string portName, std::string& error)
    : name_(std::move(portName)), device_(ResolvedDevice(DeviceForPort(name_))) {
  port_.setPortName(QString::fromStdString(device_));
  ConfigureLine(port_);
  if (!port_.open(QIODevice::ReadWrite)) {
    error = OpenFailure();
    return;
  }
  if (!LockDevice(error)) return;
  HoldModemLinesInactive(port_);
  lowLatency_.emplace(port_.handle());
  ReadAdapterLatency();
  WatchForHangUp();
}

// Qt refuses a device locked by another program and one this user may not
// open alike, as a permission error; tell them apart.
std::string SerialPort::OpenFailure() const {
  const std::string port = DescribePort(name_);
  if (port_.error() != QSerialPort::PermissionError) return port + ": " + port_.errorString().toStdString();
  if (AccessDenied(device_)) return PermissionDeniedMessage(port, device_);
  return PortInUseMessage(port, device_);
}

// The lock file keeps out programs that look for it, and keeps out only
// those; programs that lock the device itself (flock) are kept out here, and
// they are kept out of it while this port is open. A device that cannot be
// locked this way at all is used unlocked, as before.
bool SerialPort::LockDevice(std::string& error) {
  if (::flock(port_.handle(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  port_.close();
  error = PortInUseMessage(DescribePort(name_), device_);
  return false;
}

void SerialPort::ReadAdapterLatency() {
  struct stat node {};
  if (::fstat(port_.handle(), &node) != 0 || !S_ISCHR(node.st_mode)) return;
  latency_ = qvr::ReadAdapterLatency(DescribePort(name_), node.st_rdev, SysfsRoot());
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeoutMs);
  int queued = 0;
  while (::ioctl(port_.handle(), TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (std::chrono::steady_clock::now() >= deadline) Fail("cannot write");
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
  throw PortError(DescribePort(name_) + ": " + what + ": " + reason);
}

}  // namespace

std::unique_ptr<PortBackend> OpenSerialPort(const std::string& portName, std::string& error) {
  auto port = std::make_unique<SerialPort>(portName, error);
  if (!port->IsOpen()) return nullptr;
  return port;
}

std::vector<PortDescription> AvailablePorts() {
  std::vector<PortDescription> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    PortDescription port{.device = info.systemLocation().toStdString(),
                         .description = info.description().trimmed().toStdString(),
                         .manufacturer = info.manufacturer().trimmed().toStdString(),
                         .serialNumber = info.serialNumber().trimmed().toStdString()};
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      port.usbId = UsbId{info.vendorIdentifier(), info.productIdentifier()};
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

std::optional<PortDescription> DescribeSerialPort(const std::string& portName) {
  const std::string device = ResolvedDevice(DeviceForPort(portName));
  for (PortDescription& port : AvailablePorts()) {
    if (port.device == device) return std::move(port);
  }
  return std::nullopt;
}

}  // namespace qvr
