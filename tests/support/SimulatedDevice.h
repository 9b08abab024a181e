#pragma once

#include <future>
#include <sstream>
#include <thread>

#include "sim/DeviceSimulator.h"
#include "sim/Pty.h"

namespace qvr::test {

// A simulated device on a real pseudo-terminal, serving one session on a
// thread of its own while the test drives the host side.
class SimulatedDevice {
 public:
  explicit SimulatedDevice(sim::SimOptions options = {});
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  const std::string& Path() const { return pty_.SlavePath(); }
  int MasterFd() const { return pty_.MasterFd(); }

  // Stops the device if the session has not ended by itself, and returns
  // what it saw.
  sim::SessionResult Finish();

 private:
  sim::Pty pty_;
  std::ostringstream log_;
  sim::DeviceSimulator simulator_;
  std::future<sim::SessionResult> session_;
  std::stop_source stop_;
};

}  // namespace qvr::test
