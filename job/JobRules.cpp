#include "job/JobRules.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "images/SerialNumber.h"
#include "job/LineRules.h"
#include "ports/PortName.h"

namespace qvr {

namespace {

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

// Two names for one device (com1 and COM1, a symlink in /dev/serial/by-id
// and the device it points to) are one port. A COMn that QVR_COMn points at
// an adapter not plugged in, or at a malformed address, is told when its
// slot opens it.
std::string PortIdentity(const std::string& port) {
  const PortAddress address = ResolvePort(port);
  return address.OnNetwork() || !address.fault.empty() ? address.name : address.device;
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
  std::string error;
  if (ParsePortName(port, error)) return std::nullopt;
  return error;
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
  if (const auto fault = LineFault(job)) return fault;
  return RecordFault(job);
}

}  // namespace qvr
