#include "SerialPort.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <thread>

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

// The local serial port, open from construction to destruction.
class SerialPort : public PortBackend {
 public:
  SerialPort(std::string portName, std::string& error);
  bool IsOpen() const { return port_.isOpen(); }

  void Purge() override;
  void Write(std::uint8_t byte) override;
  void Drain() override;
  std::optional<std::uint8_t> Read(int timeoutMs) override;

 private:
  [[noreturn]] void Fail(const std::string& what);

  std::string name_;
  QSerialPort port_;
};

SerialPort::SerialPort(std::string portName, std::string& error) : name_(std::move(portName)) {
  port_.setPortName(QString::fromStdString(DeviceForPort(name_)));
  ConfigureLine(port_);
  if (!port_.open(QIODevice::ReadWrite)) {
    error = DescribePort(name_) + ": " + port_.errorString().toStdString();
    return;
  }
  HoldModemLinesInactive(port_);
  RequestLowLatency(port_);
}

void SerialPort::Purge() {
  if (!port_.clear(QSerialPort::AllDirections)) Fail("cannot purge");
}

void SerialPort::Write(std::uint8_t byte) {
  const char data = static_cast<char>(byte);
  if (port_.write(&data, 1) != 1) Fail("cannot write");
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
  const std::string reason = FailureReason(port_);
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
    QString description = info.description();
    if (!info.manufacturer().isEmpty()) description += " (" + info.manufacturer() + ")";
    ports.push_back({info.systemLocation().toStdString(), description.trimmed().toStdString()});
  }
  return ports;
}

}  // namespace qvr
