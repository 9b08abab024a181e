#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvr {

struct PortDescription {
  std::string device;
  std::string description;
};

// One serial port at 9600 baud, 8N1, no flow control, DTR and RTS held
// inactive. Failures of the open port itself throw PortError; a port that
// cannot be opened simply stays closed.
class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Renaming an open port closes it and opens the new one.
  void SetPort(const std::string& name);
  const std::string& Port() const { return name_; }

  // Does nothing when already open. On failure the port stays closed and
  // OpenError() says why.
  void Open();
  bool Connected() const;
  const std::string& OpenError() const { return openError_; }
  void Close();

  // Discards what was received and not read, and what was not yet sent.
  void Purge();
  // Discards only what was received and not read.
  void DiscardInput();
  void Write(std::uint8_t byte);
  // One byte, or nothing when none arrives within `timeoutMs`.
  std::optional<std::uint8_t> Read(int timeoutMs);

  // The serial ports this machine has.
  static std::vector<PortDescription> AvailablePorts();

 private:
  struct Device;

  [[noreturn]] void Fail(const std::string& what);

  std::string name_ = "COM1";
  std::string openError_;
  std::unique_ptr<Device> device_;
};

}  // namespace qvr
