// The port and the one-byte primitives on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "download/Downloader.h"
#include "download/Wire.h"
#include "ports/PortError.h"
#include "ports/PortName.h"
#include "sim/Pty.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

// Up to `count` bytes the host sent to `device`, waiting a second at most.
std::vector<std::uint8_t> ReceivedOn(const sim::Pty& device, std::size_t count) {
  // Reads the master side up to 100 times with 10 ms pauses when nothing comes, so about one
  // second at most. It returns fewer bytes than asked if they do not arrive.
  std::vector<std::uint8_t> data(count);
  std::size_t got = 0;
  for (int tries = 0; got < count && tries < 100; ++tries) {
    const ssize_t n = ::read(device.MasterFd(), data.data() + got, count - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    // A return of 0 or less, whether no data or an error, is just waited out and retried.
    if (n <= 0) ::usleep(10'000);
  }
  // Shrinks the buffer to what arrived, so a failed comparison shows which bytes are missing.
  data.resize(got);
  return data;
}

class ByteLinkOnPty : public testing::Test {
 protected:
  // Every test starts with the port open on the pseudo-terminal's slave side. A failed open stops
  // the test and prints the port's reason.
  void SetUp() override {
    downloader.ComPort1.SetPort(pty.SlavePath());
    downloader.ComPort1.Open();
    ASSERT_TRUE(downloader.ComPort1.Connected()) << downloader.ComPort1.OpenError();
  }

  // Bytes written to the master side are what the port reads as coming from the device.
  void DeviceSends(std::initializer_list<std::uint8_t> bytes) const {
    const std::vector<std::uint8_t> data(bytes);
    ASSERT_EQ(::write(pty.MasterFd(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }

  sim::Pty pty;
  Images images;
  test::RecordingFeedback feedback;
  ComPort comPort{WireLine};
  // Members are built in declaration order, so the port, images and feedback exist before the
  // downloader that is built from them.
  Downloader downloader{comPort, images, feedback};
};

TEST_F(ByteLinkOnPty, RxOnASilentLineTimesOut) {
  // RxError is set to Received first, so the test shows that Rx itself sets TimeOut.
  downloader.RxError = RxResult::Received;
  const auto start = std::chrono::steady_clock::now();
  // A timeout returns 0, the same value as a received zero byte. Only RxError tells them apart, as
  // the next test shows.
  EXPECT_EQ(downloader.Rx(100), 0);
  EXPECT_EQ(downloader.RxError, RxResult::TimeOut);
  // Rx waits out its whole timeout before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(ByteLinkOnPty, RxTellsAZeroByteFromATimeOut) {
  DeviceSends({0x00});
  EXPECT_EQ(downloader.Rx(1000), 0);
  EXPECT_EQ(downloader.RxError, RxResult::Received);
}

TEST_F(ByteLinkOnPty, BytesThatArrivedEarlierAreReturnedInOrder) {
  DeviceSends({0xAA, 0x06});
  ::usleep(50'000);
  // Rx(0) still returns bytes that have already arrived, in order. It reports a timeout only once
  // none are left.
  EXPECT_EQ(downloader.Rx(0), 0xAA);
  EXPECT_EQ(downloader.Rx(0), 0x06);
  EXPECT_EQ(downloader.RxError, RxResult::Received);
  EXPECT_EQ(downloader.Rx(0), 0);
  EXPECT_EQ(downloader.RxError, RxResult::TimeOut);
}

TEST_F(ByteLinkOnPty, AfterATimeOutTheNextByteStillArrives) {
  // The timeout on the silent line must not stop a byte sent afterwards from being received.
  downloader.Rx(10);
  DeviceSends({0x42});
  EXPECT_EQ(downloader.Rx(1000), 0x42);
}

TEST_F(ByteLinkOnPty, TxSendsEachByteAsItIs) {
  // The bytes include 0x00, carriage return, line feed and 0xFF, which must reach the device
  // unchanged, with no translation of line ends.
  for (const std::uint8_t byte : {0x00, 0x55, 0x0D, 0x0A, 0xFF}) downloader.Tx(byte);
  EXPECT_EQ(ReceivedOn(pty, 5), (std::vector<std::uint8_t>{0x00, 0x55, 0x0D, 0x0A, 0xFF}));
}

TEST_F(ByteLinkOnPty, PurgeDiscardsWhatWasReceived) {
  DeviceSends({0x01, 0x02});
  ::usleep(50'000);
  // Purge drops the two bytes already received, so the following Rx times out.
  downloader.ComPort1.Purge();
  EXPECT_EQ(downloader.Rx(50), 0);
  EXPECT_EQ(downloader.RxError, RxResult::TimeOut);
}

TEST_F(ByteLinkOnPty, ASecondOpenOfTheSameDeviceFailsWhateverItsName) {
  const test::TempDir dir;
  const std::string link = (dir.Path() / "port").string();
  // A symlink to the same device: a second open must see the device as in use under either name.
  std::filesystem::create_symlink(pty.SlavePath(), link);
  for (const std::string& name : {pty.SlavePath(), link}) {
    ComPort second{WireLine};
    second.SetPort(name);
    second.Open();
    EXPECT_FALSE(second.Connected()) << name;
    // The error starts with the name as it was given, whether that is the device path or the link.
    EXPECT_EQ(second.OpenError().find(name + " is in use"), 0u) << second.OpenError();
  }
}

TEST_F(ByteLinkOnPty, RenamingAnOpenPortMovesIt) {
  sim::Pty other;
  // Renaming an open port reopens it on the new device. It stays connected, and the next Tx
  // reaches the other pseudo-terminal.
  downloader.ComPort1.SetPort(other.SlavePath());
  EXPECT_TRUE(downloader.ComPort1.Connected());
  downloader.Tx(0x55);
  EXPECT_EQ(::read(other.MasterFd(), std::array<char, 1>{}.data(), 1), 1);

  // A name that does not exist leaves the port closed.
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

TEST_F(ByteLinkOnPty, ALineThatDropsIsAPortErrorNamingThePort) {
  pty.HangUp();
  try {
    // After the hang-up, Tx and Rx run up to 100 times until one throws PortError. Reaching FAIL
    // means that none did.
    for (int i = 0; i < 100; ++i) {
      downloader.Tx(0x00);
      downloader.Rx(10);
    }
    FAIL() << "no error after the line dropped";
  } catch (const PortError& error) {
    EXPECT_NE(std::string(error.what()).find(pty.SlavePath()), std::string::npos) << error.what();
  }
}

// CPU time of the whole process, so a busy loop on any thread counts.
std::chrono::duration<double> ProcessCpuTime() {
  timespec used{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// As the window's event loop runs between presses of "Program".
void RunEventLoopFor(std::chrono::milliseconds time) {
  // Runs Qt's event loop for the given time, so the port's notifiers can fire as they would in the
  // window.
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// An adapter unplugged after a failed run, while the port lies open and idle.
TEST(IdleHangUp, CostsNoCpuAndTheNextOpenStartsAfresh) {
  // The port is opened through a symlink, so a new device can later be put under the same name.
  const test::TempDir dir;
  const auto link = dir.Path() / "port";
  auto device = std::make_unique<sim::Pty>();
  std::filesystem::create_symlink(device->SlavePath(), link);
  ComPort port{WireLine};
  port.SetPort(link.string());
  port.Open();
  ASSERT_TRUE(port.Connected()) << port.OpenError();

  device->HangUp();
  const auto before = ProcessCpuTime();
  RunEventLoopFor(std::chrono::seconds(2));
  const auto used = ProcessCpuTime() - before;
  // Less than 0.2 CPU seconds over the 2 idle seconds, so the hung-up port must not keep the loop
  // busy. The port must also count as closed afterwards.
  EXPECT_LT(used.count(), 0.2) << "CPU seconds used in the two idle seconds after the hang-up";
  EXPECT_FALSE(port.Connected());
  // As a download would, had the window's event loop let go of the line mid-way.
  try {
    port.Write(0x00);
    ADD_FAILURE() << "a write on a line that hung up went through";
  } catch (const PortError& error) {
    // A write on the hung-up port throws rather than being lost, and the message names the port by
    // the name that was given to it.
    EXPECT_EQ(error.what(), link.string() + ": cannot write: the line was hung up");
  }

  const sim::Pty pluggedAgain;
  std::filesystem::remove(link);
  // Points the link at a new pseudo-terminal. Open after a hang-up must reach this new device.
  std::filesystem::create_symlink(pluggedAgain.SlavePath(), link);
  port.Open();
  ASSERT_TRUE(port.Connected()) << port.OpenError();
  port.Write(0x55);
  EXPECT_EQ(ReceivedOn(pluggedAgain, 1), std::vector<std::uint8_t>{0x55});
}

// What a front describes before it opens (the adapter in a receipt) is what
// the open takes; the next open looks again, so that a device that moved (an
// adapter plugged into another socket) is found where it is now.
TEST(PortAddress, IsResolvedOnceForEachOpen) {
  const test::TempDir dir;
  const auto link = dir.Path() / "port";
  const sim::Pty first;
  const sim::Pty second;
  std::filesystem::create_symlink(first.SlavePath(), link);
  ComPort port{WireLine};
  port.SetPort(link.string());
  // The link is resolved to the canonical device path as soon as the name is set, before any open.
  const std::string described = port.Address().device;
  EXPECT_EQ(described, std::filesystem::canonical(first.SlavePath()).string());

  std::filesystem::remove(link);
  std::filesystem::create_symlink(second.SlavePath(), link);
  // The link now points at second, but this open uses the address already described, so the byte
  // goes to first.
  port.Open();
  ASSERT_TRUE(port.Connected()) << port.OpenError();
  EXPECT_EQ(port.Address().device, described);
  port.Write(0x55);
  EXPECT_EQ(ReceivedOn(first, 1), std::vector<std::uint8_t>{0x55});
  port.Close();

  // After Close, the next Open resolves the link again and finds second.
  port.Open();
  ASSERT_TRUE(port.Connected()) << port.OpenError();
  EXPECT_EQ(port.Address().device, std::filesystem::canonical(second.SlavePath()).string());
  port.Write(0xAA);
  EXPECT_EQ(ReceivedOn(second, 1), std::vector<std::uint8_t>{0xAA});
}

// The port's kind comes from what its name stands for, a COMn that names a
// server included, in any case.
TEST(PortAddress, SaysWhetherThePortIsOnTheNetwork) {
  ::setenv("QVR_COM5", "tcp://127.0.0.1:7001", 1);
  ComPort port{WireLine};
  // With QVR_COM5 naming a tcp address, COM5 counts as on the network in upper or lower case. The
  // tcp, rfc2217 and socket URLs count as on the network too.
  for (const std::string name :
       {"COM5", "com5", "tcp://bench-box:7001", "rfc2217://bench-box", "socket://h:1"}) {
    port.SetPort(name);
    EXPECT_TRUE(port.OnNetwork()) << name;
  }
  ::unsetenv("QVR_COM5");
  // Once the variable is unset, COM5 is local again, and so are device paths and usb: names.
  for (const std::string name : {"COM5", "/dev/ttyUSB0", "usb:QVR-NO-SUCH-ADAPTER", "COM05"}) {
    port.SetPort(name);
    EXPECT_FALSE(port.OnNetwork()) << name;
  }
}

TEST(PortNames, ComPortsMapToSerialDevicesUnlessTheEnvironmentSaysOtherwise) {
  ::unsetenv("QVR_COM3");
  // COMn maps to /dev/ttyS with n minus one: COM1 becomes ttyS0 and COM3 becomes ttyS2.
  EXPECT_EQ(DeviceForPort("COM1"), "/dev/ttyS0");
  EXPECT_EQ(DeviceForPort("COM3"), "/dev/ttyS2");
  ::setenv("QVR_COM3", "/dev/ttyUSB0", 1);
  EXPECT_EQ(DeviceForPort("COM3"), "/dev/ttyUSB0");
  // The description gives both the COM name and the device it stands for.
  EXPECT_EQ(ResolvePort("COM3").description, "COM3 (/dev/ttyUSB0)");
  ::unsetenv("QVR_COM3");
  // Other names pass through unchanged, including COMX, which has no number.
  EXPECT_EQ(DeviceForPort("/dev/ttyACM0"), "/dev/ttyACM0");
  EXPECT_EQ(DeviceForPort("COMX"), "COMX");
}

// An adapter named by its serial number that is not plugged in is a port that
// cannot be opened, as an unplugged device path is.
TEST(PortNames, AUsbAdapterThatIsNotPluggedInCannotBeOpened) {
  const std::string expected =
      "usb:QVR-NO-SUCH-ADAPTER: no USB serial adapter with serial number 'QVR-NO-SUCH-ADAPTER' is plugged "
      "in: "
      "plug it in, or see qvr-program --list-ports for the serial numbers of those that are";
  // ResolvePort's fault and the port's open error are the same text.
  EXPECT_EQ(ResolvePort("usb:QVR-NO-SUCH-ADAPTER").fault, expected);
  ComPort port{WireLine};
  port.SetPort("usb:QVR-NO-SUCH-ADAPTER");
  port.Open();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.OpenError(), expected);
}

}  // namespace
}  // namespace qvr
