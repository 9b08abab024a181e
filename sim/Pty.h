#pragma once

#include <string>

#include "common/FileDescriptor.h"

namespace qvr::sim {

// A pseudo-terminal standing in for the device's serial port. The host opens
// SlavePath(); the simulator talks through MasterFd(). Both ends are raw, and
// the simulator keeps its own slave descriptor open for the pty's whole life,
// so the host always opens a raw line and the master never sees EIO while the
// host is between opens. The master is non-blocking.
class Pty {
 public:
  Pty();  // throws std::system_error

  int MasterFd() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }
  bool IsOpen() const { return master_.IsOpen(); }

  // Drops the line: closes both ends held here, so the host's reads and
  // writes on the slave fail from now on.
  void HangUp();

 private:
  FileDescriptor master_;
  FileDescriptor slave_;
  std::string slavePath_;
};

}  // namespace qvr::sim
