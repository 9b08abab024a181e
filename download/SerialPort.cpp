#include "SerialPort.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#include <poll.h>

#include "PortError.h"
#include "PortNames.h"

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

// USB adapters otherwise hold each received byte for up to 16 ms, which
// slows every handshake of the download; drivers that refuse are left as they are.
void RequestLowLatency([[maybe_unused]] QSerialPort& port) {
#ifdef __linux__
  serial_struct serial{};
  if (::ioctl(port.handle(), TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(port.handle(), TIOCSSERIAL, &serial);
  }
#endif
}

// A line that hung up reads as end of file, for which Qt reports whatever
// errno happened to hold; say what really happened instead.
std::string FailureReason(QSerialPort& port) {
  pollfd line{port.handle(), POLLIN, 0};
  if (::poll(&line, 1, 0) == 1 && (line.revents & POLLHUP)) return "the line was hung up";
  return port.errorString().toStdString();
}

}  // namespace

struct SerialPort::Device {
  QSerialPort port;
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

void SerialPort::SetPort(const std::string& name) {
  if (name == name_) return;
  const bool wasOpen = Connected();
  Close();
  name_ = name;
  if (wasOpen) Open();
}

void SerialPort::Open() {
  if (Connected()) return;
  auto device = std::make_unique<Device>();
  device->port.setPortName(QString::fromStdString(DeviceForPort(name_)));
  ConfigureLine(device->port);
  if (!device->port.open(QIODevice::ReadWrite)) {
    openError_ = DescribePort(name_) + ": " + device->port.errorString().toStdString();
    return;
  }
  HoldModemLinesInactive(device->port);
  RequestLowLatency(device->port);
  openError_.clear();
  device_ = std::move(device);
}

bool SerialPort::Connected() const { return device_ && device_->port.isOpen(); }

void SerialPort::Close() { device_.reset(); }

void SerialPort::Purge() {
  if (!Connected()) Fail("port is not open");
  if (!device_->port.clear(QSerialPort::AllDirections)) Fail("cannot purge");
}

void SerialPort::DiscardInput() {
  if (!Connected()) Fail("port is not open");
  if (!device_->port.clear(QSerialPort::Input)) Fail("cannot purge");
}

void SerialPort::Write(std::uint8_t byte) {
  if (!Connected()) Fail("port is not open");
  QSerialPort& port = device_->port;
  const char data = static_cast<char>(byte);
  if (port.write(&data, 1) != 1) Fail("cannot write");
  // flush() hands the byte to the driver at once: one system call a byte.
  port.flush();
  while (port.bytesToWrite() > 0) {
    if (!port.waitForBytesWritten(WriteTimeoutMs)) Fail("cannot write");
  }
  if (port.error() != QSerialPort::NoError) Fail("cannot write");
}

std::optional<std::uint8_t> SerialPort::Read(int timeoutMs) {
  if (!Connected()) Fail("port is not open");
  QSerialPort& port = device_->port;
  if (port.bytesAvailable() == 0 && !port.waitForReadyRead(timeoutMs)) {
    if (port.error() != QSerialPort::TimeoutError) Fail("cannot read");
    // Qt keeps a time-out as the port's error until it is cleared.
    port.clearError();
    return std::nullopt;
  }
  char data = 0;
  if (port.read(&data, 1) != 1) Fail("cannot read");
  return static_cast<std::uint8_t>(data);
}

std::vector<PortDescription> SerialPort::AvailablePorts() {
  std::vector<PortDescription> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QString description = info.description();
    if (!info.manufacturer().isEmpty()) description += " (" + info.manufacturer() + ")";
    ports.push_back({info.systemLocation().toStdString(), description.trimmed().toStdString()});
  }
  return ports;
}

void SerialPort::Fail(const std::string& what) {
  std::string reason;
  if (device_) {
    reason = ": " + FailureReason(device_->port);
    device_->port.clearError();
  }
  throw PortError(DescribePort(name_) + ": " + what + reason);
}

}  // namespace qvr
