#pragma once

#include <iostream>
#include <optional>
#include <stop_token>

#include "sim/Pty.h"
#include "sim/SessionResult.h"
#include "sim/SimOptions.h"

namespace qvr::sim {

// The device side of a download: answers the host as SimOptions say and
// checks everything the host sends. Progress lines (unless options.quiet)
// and protocol violations (always) go to `log`.
class DeviceSimulator {
 public:
  explicit DeviceSimulator(SimOptions options, std::ostream& log = std::cerr);

  // Waits for the host's first byte, then runs one session to its end. The
  // descriptor is not closed: on SessionEnd::HungUp the caller must drop
  // the line itself. Returns promptly with SessionEnd::Stopped on a stop.
  SessionResult RunSession(int masterFd, std::stop_token stop = {}) const;

  // The same, and performs the hang-up on `pty` when the session asks for it.
  SessionResult RunSession(Pty& pty, std::stop_token stop = {}) const;

  // Serves sessions one after another, writing the output files after each,
  // until --once is satisfied, the line was hung up, or a stop is requested.
  // Returns the exit status: 0 for a good --once session or a stop between
  // sessions, 1 for a bad --once session or a hang-up.
  int Serve(Pty& pty, std::stop_token stop = {}) const;

 private:
  // The board is taken out: the fixture stands empty for --take-out, and
  // what the host sends meanwhile reaches no device.
  void LeaveFixtureEmpty(Pty& pty, std::stop_token stop) const;

  // The exit status once serving must end after `result`; nullopt to go on.
  std::optional<int> ExitStatus(const SessionResult& result) const;

  SimOptions options_;
  std::ostream& log_;
};

}  // namespace qvr::sim
