#pragma once

#include <string>

#include "FileDescriptor.h"

namespace qvr::sim {

// A pseudo-terminal standing in for the device's serial port. The host opens
// slavePath(); the simulator talks through masterFd(). Both ends are raw, and
// the simulator keeps its own slave descriptor open for the pty's whole life,
// so the host always opens a raw line and the master never sees EIO while the
// host is between opens. The master is non-blocking.
class Pty {
 public:
  Pty();  // throws std::system_error

  int masterFd() const { return master_.Get(); }
  const std::string& slavePath() const { return slavePath_; }
  bool isOpen() const { return master_.IsOpen(); }

  // Drops the line: closes both ends held here, so the host's reads and
  // writes on the slave fail from now on.
  void HangUp();

 private:
  FileDescriptor master_;
  FileDescriptor slave_;
  std::string slavePath_;
};

}  // namespace qvr::sim
