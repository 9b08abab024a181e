// The serial device as the system shares it with other programs: a holder
// that locks the device itself, and the driver's low-latency mode, which
// must be as it was once the port closes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "download/Wire.h"
#include "ports/ComPort.h"
#include "sim/Pty.h"

namespace qvr {
namespace {

// A child process that opens `device` and, when asked, holds a flock on it
// (as picocom does), until the object goes.
class DeviceUser {
 public:
  DeviceUser(const std::string& device, bool lock) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
      if (fd >= 0 && (!lock || ::flock(fd, LOCK_EX) == 0)) (void)!::write(ready[1], "!", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    holding_ = pid_ > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
  }
  ~DeviceUser() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  DeviceUser(const DeviceUser&) = delete;
  DeviceUser& operator=(const DeviceUser&) = delete;

  pid_t Pid() const { return pid_; }
  bool Holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

std::string OwnProcessName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Several programs may have a port open; the one that keeps others out is named.
TEST(BusyDevice, TheProgramHoldingALockOnTheDeviceItselfIsNamed) {
  const sim::Pty pty;
  const DeviceUser bystander(pty.SlavePath(), false);
  const DeviceUser holder(pty.SlavePath(), true);
  ASSERT_TRUE(bystander.Holding() && holder.Holding());

  ComPort port{WireLine};
  port.SetPort(pty.SlavePath());
  port.Open();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.OpenError(), pty.SlavePath() + " is in use by process " + std::to_string(holder.Pid()) +
                                  " (" + OwnProcessName() + ")");
}

#ifdef __linux__
bool LowLatency(int fd) {
  serial_struct serial{};
  EXPECT_EQ(::ioctl(fd, TIOCGSERIAL, &serial), 0) << std::strerror(errno);
  return (serial.flags & ASYNC_LOW_LATENCY) != 0;
}

void SetLowLatency(int fd, bool on) {
  serial_struct serial{};
  ASSERT_EQ(::ioctl(fd, TIOCGSERIAL, &serial), 0) << std::strerror(errno);
  serial.flags = on ? serial.flags | ASYNC_LOW_LATENCY : serial.flags & ~ASYNC_LOW_LATENCY;
  ASSERT_EQ(::ioctl(fd, TIOCSSERIAL, &serial), 0) << std::strerror(errno);
}

// Pseudo-terminals refuse low-latency mode, so this needs a real serial port
// that the test may open and reconfigure.
TEST(LowLatencyMode, IsOnWhileThePortIsOpenAndAsItWasAfter) {
  const char* device = std::getenv("QVR_TEST_SERIAL_PORT");
  if (!device || !*device) GTEST_SKIP() << "set QVR_TEST_SERIAL_PORT to a serial port this test may use";
  const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << device << ": " << std::strerror(errno);
  serial_struct original{};
  if (::ioctl(fd, TIOCGSERIAL, &original) != 0) {
    ::close(fd);
    GTEST_SKIP() << device << " has no low-latency mode: " << std::strerror(errno);
  }
  for (const bool before : {false, true}) {
    SetLowLatency(fd, before);
    {
      ComPort port{WireLine};
      port.SetPort(device);
      port.Open();
      ASSERT_TRUE(port.Connected()) << port.OpenError();
      EXPECT_TRUE(LowLatency(fd)) << "while open, after " << before;
    }
    EXPECT_EQ(LowLatency(fd), before) << "after closing";
  }
  ::ioctl(fd, TIOCSSERIAL, &original);
  ::close(fd);
}
#endif

}  // namespace
}  // namespace qvr
