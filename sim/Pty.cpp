/*
 * Creates a pseudo-terminal pair and keeps a descriptor to each end. The constructor opens the
 * master, grants and unlocks it, resolves the slave's path and opens the slave as well. It then
 * switches both ends to raw mode and makes the master non-blocking. Any failing step throws,
 * naming that step. HangUp releases both descriptors together.
 */
#include "sim/Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include "sim/SystemError.h"

namespace qvr::sim {

namespace {

void MakeRaw(int fd, const std::string& what) {
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) {
    ThrowErrno("tcgetattr " + what);
  }
  ::cfmakeraw(&attributes);
  if (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
    ThrowErrno("tcsetattr " + what);
  }
}

void MakeNonBlocking(int fd, const std::string& what) {
  const int flags = ::fcntl(fd, F_GETFL);
  // The `flags < 0` test short-circuits, so a failed F_GETFL never has its -1 combined with
  // O_NONBLOCK and written back.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ThrowErrno("fcntl O_NONBLOCK " + what);
  }
}

}  // namespace

// Close-on-exec: a spawned host process must not inherit the device's end,
// or dropping the line here would not drop it for the host.
Pty::Pty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_.IsOpen()) {
    ThrowErrno("posix_openpt");
  }
  if (::grantpt(master_.Get()) != 0) {
    ThrowErrno("grantpt");
  }
  if (::unlockpt(master_.Get()) != 0) {
    ThrowErrno("unlockpt");
  }
  const char* name = ::ptsname(master_.Get());
  if (name == nullptr) {
    ThrowErrno("ptsname");
  }
  slavePath_ = name;
  // The slave can be opened only after grantpt and unlockpt have succeeded on the master.
  slave_.Reset(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_.IsOpen()) {
    ThrowErrno("open " + slavePath_);
  }
  MakeRaw(slave_.Get(), slavePath_);
  MakeRaw(master_.Get(), "pty master of " + slavePath_);
  MakeNonBlocking(master_.Get(), "pty master of " + slavePath_);
}

void Pty::HangUp() {
  master_.Reset();
  slave_.Reset();
}

}  // namespace qvr::sim
