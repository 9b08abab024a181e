// The latency timer of a USB serial adapter, read from a sysfs tree laid out
// as the kernel lays it out for an FTDI adapter, and the advice it leads to.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "cli/LatencyAdvice.h"
#include "ports/AdapterLatency.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

class FakeSysfs : public testing::Test {
 protected:
  // ttyUSB0, char device 188:0, whose driver shows `timer` as its latency timer.
  void AddAdapter(const std::string& timer) const {
    const auto device = root() / "devices/usb1/1-1/1-1:1.0/ttyUSB0";
    std::filesystem::create_directories(device / "tty/ttyUSB0");
    std::ofstream(device / "latency_timer") << timer;
    std::filesystem::create_directory_symlink("../../../ttyUSB0", device / "tty/ttyUSB0/device");
    AddDeviceNumber("../../devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0");
    std::filesystem::create_directories(root() / "class/tty");
    std::filesystem::create_directory_symlink("../../devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0",
                                              root() / "class/tty/ttyUSB0");
  }

  void AddDeviceNumber(const std::string& target) const {
    std::filesystem::create_directories(root() / "dev/char");
    std::filesystem::create_directory_symlink(target, root() / "dev/char/188:0");
  }

  std::optional<AdapterLatency> Read() const { return ReadAdapterLatency("COM1", makedev(188, 0), root()); }
  std::filesystem::path root() const { return dir.Path() / "sys"; }

  test::TempDir dir;
};

TEST_F(FakeSysfs, TheTimerOfAnAdapterIsReadThroughItsDeviceNumber) {
  AddAdapter("16\n");
  const auto latency = Read();
  ASSERT_TRUE(latency);
  EXPECT_EQ(latency->port, "COM1");
  EXPECT_EQ(latency->timerMs, 16);
  EXPECT_EQ(latency->timerFile, root().string() + "/class/tty/ttyUSB0/device/latency_timer");
  // The file the advice tells the user to write is the timer itself.
  std::ifstream shown(latency->timerFile);
  int timer = 0;
  EXPECT_TRUE(shown >> timer);
  EXPECT_EQ(timer, 16);
}

TEST_F(FakeSysfs, ADeviceWithoutATimerHasNoLatency) {
  EXPECT_FALSE(Read()) << "no such device";
  const auto device = root() / "devices/platform/serial8250/tty/ttyS0";
  std::filesystem::create_directories(device / "device");
  AddDeviceNumber("../../devices/platform/serial8250/tty/ttyS0");
  EXPECT_FALSE(Read()) << "a driver without the attribute";
}

TEST_F(FakeSysfs, ATimerThatIsNoNumberIsNoLatency) {
  AddAdapter("fast\n");
  EXPECT_FALSE(Read());
}

TEST(LatencyAdvice, SaysWhatTheTimerCostsThisDownloadAndHowToLowerIt) {
  const AdapterLatency latency{"COM1 (/dev/ttyUSB0)", 16, "/sys/class/tty/ttyUSB0/device/latency_timer"};
  // 1026 kernel handshakes, 200 records that wait twice each, and the end
  // record's CR: 1427 waits of up to 16 ms, 22.832 s.
  EXPECT_EQ(
      cli::LatencyAdvice(latency, 200),
      "COM1 (/dev/ttyUSB0): the USB adapter holds each reply of the device for up to 16 ms (its latency "
      "timer); with 1026 kernel handshakes and 200 records this download may take up to 22.8 s longer. "
      "Set the timer to 1 ms: echo 1 | sudo tee /sys/class/tty/ttyUSB0/device/latency_timer, or install "
      "the udev rule for USB serial adapters that comes with the package.");
}

TEST(LatencyAdvice, NoneForATimerOfOneMillisecondOrLess) {
  for (const int timerMs : {0, 1}) {
    EXPECT_EQ(cli::LatencyAdvice({"COM1", timerMs, "/sys/class/tty/ttyUSB0/device/latency_timer"}, 200), "")
        << timerMs;
  }
}

}  // namespace
}  // namespace qvr
