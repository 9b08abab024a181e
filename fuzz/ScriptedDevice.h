#pragma once

#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz/DeviceScript.h"
#include "fuzz/HostWire.h"
#include "sim/Pty.h"

namespace qvr::fuzz {

// What the device saw and did in one session.
struct DeviceLog {
  std::vector<std::uint8_t> wire;                      // every byte from the host
  std::vector<std::pair<ReplyPoint, Action>> answers;  // in the order the host asked
  std::vector<ReplyPoint> askedAfterTheEnd;            // asked once the host had returned
  HostWireParser parsed;
};

// A device on a real pseudo-terminal that plays a DeviceScript on a thread of
// its own while the host downloads into it.
class ScriptedDevice {
 public:
  explicit ScriptedDevice(const DeviceScript& script);
  ~ScriptedDevice() = default;  // the thread stops and joins first
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  const std::string& Path() const { return path_; }

  // To be called once the host has returned: takes in what is still on the
  // line, stops the device and hands over its log.
  DeviceLog Finish();

 private:
  void Serve(std::stop_token stop);
  void Take(std::uint8_t byte, const std::stop_token& stop);
  // True when the answer reaches the host within its wait.
  bool Answer(ReplyPoint point, std::uint8_t byte, const std::stop_token& stop);

  const DeviceScript& script_;
  sim::Pty pty_;
  const std::string path_;
  bool hungUp_ = false;
  DeviceLog log_;
  std::jthread thread_;  // last: starts once everything it uses exists
};

}  // namespace qvr::fuzz
