#include "job/JobRules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "images/SerialNumber.h"
#include "ports/NetworkAddress.h"
#include "ports/PortError.h"
#include "ports/PortName.h"

namespace qvr {

namespace {

constexpr char PortForms[] =
    "use a device path (/dev/ttyUSB0), COM1..COMn, tcp://HOST:PORT, rfc2217://HOST:PORT or usb:SERIAL (the "
    "serial number of a USB adapter, as qvr-program --list-ports shows it)";

// COM1 to COM999, as the ports take them: upper case, no leading zero.
bool IsComName(const std::string& port) {
  if (port.size() < 4 || port.size() > 6 || !port.starts_with("COM") || port[3] == '0') return false;
  return std::all_of(port.begin() + 3, port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The type is looked at first: opening a FIFO would wait for its writer.
std::optional<std::string> UnreadableReason(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return error.message();
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  if (!std::ifstream(path, std::ios::binary)) return std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> FileFault(const std::string& what, const std::string& path) {
  if (path.empty()) return "no " + what + " file is named: choose the " + what + " file (*.a20)";
  if (const auto reason = UnreadableReason(path))
    return "the " + what + " file " + path + " cannot be read: " + *reason;
  return std::nullopt;
}

std::optional<std::string> SlotFault(const JobSlot& slot, std::size_t index) {
  if (slot.name.empty()) return "slot " + std::to_string(index + 1) + " has no name: give each slot one";
  if (const auto fault = PortFault(slot.port)) return "slot \"" + slot.name + "\": " + *fault;
  return std::nullopt;
}

// Two names for one device (a symlink in /dev/serial/by-id and the device it
// points to) are one port. A COMn that QVR_COMn points at an adapter not
// plugged in, or at a malformed address, is told when its slot opens it.
std::string PortIdentity(const std::string& port) {
  if (NamesUsbAdapter(port) || NamesNetworkPort(port)) return port;
  try {
    return ResolvePort(port).device;
  } catch (const PortError&) {
    return port;
  }
}

std::optional<std::string> TwiceFault(const Job& job) {
  for (std::size_t i = 0; i < job.slots.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const JobSlot& first = job.slots[j];
      const JobSlot& second = job.slots[i];
      if (first.name == second.name)
        return "two slots are named \"" + first.name + "\": give each slot a name of its own";
      if (PortIdentity(first.port) == PortIdentity(second.port))
        return "slots \"" + first.name + "\" and \"" + second.name + "\" have the same port " + second.port +
               ": one port serves one slot";
    }
  }
  return std::nullopt;
}

// Serial numbers need a record to keep their series in.
std::optional<std::string> RecordFault(const Job& job) {
  if (job.record.empty()) {
    for (const auto& [key, set] :
         {std::pair{"serial", !job.serial.empty()}, std::pair{"station", !job.station.empty()}})
      if (set)
        return "\"" + std::string(key) + "\" needs \"record\": name the record that keeps the line's boards";
    return std::nullopt;
  }
  if (job.serial.empty()) return std::nullopt;
  std::string error;
  if (!ParseSerialPlace(job.serial, error)) return "\"serial\": " + error;
  if (job.serialStart < 1) return "\"serial_start\" must be 1 or more";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PortFault(const std::string& port) {
  if (port.empty()) return std::string("no port: ") + PortForms;
  if (NamesUsbAdapter(port)) {
    if (port.size() > std::strlen(UsbAdapterPrefix)) return std::nullopt;
    return "usb: needs the serial number of the USB adapter, as qvr-program --list-ports shows it";
  }
  if (NamesNetworkPort(port)) {
    std::string error;
    if (ParseNetworkAddress(port, error)) return std::nullopt;
    return error;
  }
  if (port.starts_with('/') || IsComName(port)) return std::nullopt;
  return "\"" + port + "\" is not a port: " + PortForms;
}

std::optional<std::string> JobFault(const Job& job) {
  if (job.name.empty()) return "the job has no name: give it one, the tiles' window shows it";
  if (const auto fault = FileFault("program", job.program)) return fault;
  if (const auto fault = FileFault("kernel", job.kernel)) return fault;
  if (job.log.empty()) return "no log is named: name the file that keeps a receipt of every board";
  if (job.slots.empty()) return "the job has no slots: give it one slot for each fixture";
  for (std::size_t i = 0; i < job.slots.size(); ++i) {
    if (const auto fault = SlotFault(job.slots[i], i)) return fault;
  }
  if (const auto fault = TwiceFault(job)) return fault;
  return RecordFault(job);
}

}  // namespace qvr
