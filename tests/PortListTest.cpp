// What --list-ports shows: the machine's ports and the COM names that stand for them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <sstream>

#include "cli/PortList.h"
#include "cli/ProgramCommand.h"
#include "ports/AdapterLatency.h"
#include "ports/PortInfo.h"
#include "run/ExitCodes.h"
#include "sim/Pty.h"
#include "tests/support/TempDir.h"

namespace qvr::cli {
namespace {

// QVR_NAME (QVR_COMn, QVR_SYSFS_ROOT) set for the life of the object, unset after.
class QvrVariable {
 public:
  // The name given is prefixed with "QVR_", so QvrVariable("COM2", path) sets QVR_COM2. The last
  // argument of setenv is 1, so a value already in the environment is replaced for the object's
  // life.
  QvrVariable(std::string name, const std::string& value) : variable_("QVR_" + std::move(name)) {
    ::setenv(variable_.c_str(), value.c_str(), 1);
  }
  // Removes the variable outright, so no later test in the same process sees a COM name or sysfs
  // root set by this one.
  ~QvrVariable() { ::unsetenv(variable_.c_str()); }
  // Copying is deleted so that only one object unsets the variable, and a copy's destructor cannot
  // remove it while the original still relies on it.
  QvrVariable(const QvrVariable&) = delete;
  QvrVariable& operator=(const QvrVariable&) = delete;

 private:
  std::string variable_;
};

// Returns the first line of text that begins with start followed by a space, or an empty string if
// none does. An empty result makes any find on it return npos, so a missing row fails the caller's
// check.
std::string LineOf(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The trailing space keeps a prefix from matching a longer path: "/dev/pts/1" does not pick
    // the line of "/dev/pts/10".
    if (line.starts_with(start + " ")) return line;
  }
  return "";
}

// Four COM names are set up. COM2 and COM4 reach one pty, by its own path and through a symlink.
// COM3 names a path that does not exist, and COM1 names an ordinary empty file, which is no
// device.
TEST(ListPorts, ShowsEachComNameAtTheDeviceItStandsForAndNoneThatHasNoDevice) {
  const sim::Pty pty;
  const test::TempDir dir;
  const auto link = dir.Path() / "adapter";
  // The symlink gives the pty a second name, as /dev/serial/by-id entries do for USB adapters, so
  // both names should land on one row.
  std::filesystem::create_symlink(pty.SlavePath(), link);
  const QvrVariable com2("COM2", pty.SlavePath());
  const QvrVariable com4("COM4", link.string());  // the same device by another name
  const QvrVariable com3("COM3", "/nonexistent/ttyUSB9");
  const QvrVariable com1("COM1", dir.Write("plain-file", "").string());

  std::ostringstream out;
  EXPECT_EQ(ListPorts(out), run::ExitOk);
  // The table starts with its header row.
  EXPECT_TRUE(out.str().starts_with("PORT ")) << out.str();
  // Both names sit in the pty's row, in the order COM2,COM4, separated by a comma with no space.
  // The symlink's path gets no row of its own.
  EXPECT_NE(LineOf(out.str(), pty.SlavePath()).find(" COM2,COM4"), std::string::npos) << out.str();
  // Neither the names that stand for no device nor their paths appear anywhere in the output.
  for (const char* absent : {"COM1", "COM3", "nonexistent", "plain-file"}) {
    EXPECT_EQ(out.str().find(absent), std::string::npos) << absent << " listed:\n" << out.str();
  }
}

// A network URL has no device file, yet the name is still listed. Its URL heads the row, and COM1
// stands between spaces in the COM column.
TEST(ListPorts, ShowsAComNameThatStandsForAPortOnTheNetwork) {
  const QvrVariable com1("COM1", "rfc2217://lab-box:7001");
  std::ostringstream out;
  EXPECT_EQ(ListPorts(out), run::ExitOk);
  // COM1 must be followed by a space, so later columns exist for this row.
  EXPECT_NE(LineOf(out.str(), "rfc2217://lab-box:7001").find(" COM1 "), std::string::npos) << out.str();
}

// Each column is as wide as its longest cell or header, plus two spaces. "/dev/ttyUSB0" is 12
// characters, so PORT is padded to 14. The description is 15 characters, so that column takes 17.
// The last column is not padded, and a row with nothing after its device ends right after the
// path.
TEST(PortTable, AlignsTheColumnsAndLeavesOutWhatTheSystemDoesNotSay) {
  const std::vector<ListedPort> ports{
      {.port = {.device = "/dev/ttyUSB0",
                .description = "FT232R USB UART",
                .manufacturer = "FTDI",
                .serialNumber = "A50285BI",
                .usbId = UsbId{0x0403, 0x6001}},
       .comNames = {"COM1"}},
      {.port = {.device = "/dev/ttyS0"}, .comNames = {}},
  };
  std::ostringstream out;
  PrintPortTable(ports, out);
  // The USB ID is printed as two four-digit hex numbers joined by a colon, so 0x0403 becomes
  // "0403".
  EXPECT_EQ(out.str(),
            "PORT          COM   DESCRIPTION      MANUFACTURER  USB ID     SERIAL\n"
            "/dev/ttyUSB0  COM1  FT232R USB UART  FTDI          0403:6001  A50285BI\n"
            "/dev/ttyS0\n");
}

// The LATENCY column appears because some port has a timer. Advice follows the table after a blank
// line, and only for timers above 1 ms: ttyUSB0 at 16 ms gets it and ttyUSB1 at 1 ms does not. A
// port with no latency leaves the column empty.
TEST(PortTable, ShowsTheLatencyTimersAndHowToLowerThoseAbove1Ms) {
  const std::string timer = "/sys/class/tty/ttyUSB0/device/latency_timer";
  const std::vector<ListedPort> ports{
      {.port = {.device = "/dev/ttyUSB0", .serialNumber = "A50285BI", .usbId = UsbId{0x0403, 0x6001}},
       .comNames = {"COM1"},
       .latency = AdapterLatency{"/dev/ttyUSB0", 16, timer}},
      {.port = {.device = "/dev/ttyUSB1", .usbId = UsbId{0x0403, 0x6015}},
       .latency = AdapterLatency{"/dev/ttyUSB1", 1, "/sys/class/tty/ttyUSB1/device/latency_timer"}},
      {.port = {.device = "/dev/ttyS0"}},
  };
  std::ostringstream out;
  PrintPortTable(ports, out);
  // Where every description is empty, the column is still as wide as its header plus two:
  // "DESCRIPTION" takes 13 characters.
  EXPECT_EQ(
      out.str(),
      "PORT          COM   DESCRIPTION  MANUFACTURER  USB ID     SERIAL    LATENCY\n"
      "/dev/ttyUSB0  COM1                             0403:6001  A50285BI  16 ms\n"
      "/dev/ttyUSB1                                   0403:6015            1 ms\n"
      "/dev/ttyS0\n"
      "\n"
      "/dev/ttyUSB0: the USB adapter holds each reply of the device for up to 16 ms (its latency timer), "
      "which slows every download. Set the timer to 1 ms: " +
          LowerTimerAdvice(*ports.front().latency) + ".\n");
}

// A device's timer as its driver shows it in sysfs (a tree of the test's own).
TEST(ListPorts, ShowsTheLatencyTimerOfTheDeviceAComNameStandsFor) {
  // A pty stands in for a USB adapter. Its latency timer is laid out in the test's own sysfs tree
  // under sys/dev/char/MAJOR:MINOR/device, using the pty's device number.
  const sim::Pty pty;
  const test::TempDir dir;
  struct stat node {};
  // st_rdev of the character node holds the major and minor numbers that name its directory under
  // dev/char.
  ASSERT_EQ(::stat(pty.SlavePath().c_str(), &node), 0);
  const auto device = dir.Path() / "sys/dev/char" /
                      (std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev))) /
                      "device";
  std::filesystem::create_directories(device);
  // Write takes a path relative to the temporary directory, hence lexically_relative. The "16\n"
  // content mimics the driver's file, which ends in a newline.
  dir.Write((device / "latency_timer").lexically_relative(dir.Path()).string(), "16\n");
  // Points the sysfs lookup at the test's tree instead of /sys.
  const QvrVariable sysfs("SYSFS_ROOT", (dir.Path() / "sys").string());
  const QvrVariable com2("COM2", pty.SlavePath());

  std::ostringstream out;
  EXPECT_EQ(ListPorts(out), run::ExitOk);
  const std::string line = LineOf(out.str(), pty.SlavePath());
  // The row carries COM2 and ends with the latency, so LATENCY is the last column.
  EXPECT_TRUE(line.find(" COM2 ") != std::string::npos && line.ends_with(" 16 ms")) << out.str();
  EXPECT_NE(
      out.str().find(pty.SlavePath() + ": the USB adapter holds each reply of the device for up to 16 ms"),
      std::string::npos)
      << out.str();
  // The advised command writes to the timer file at the path it was read from, here inside the
  // test's tree.
  EXPECT_NE(out.str().find("echo 1 | sudo tee " + (device / "latency_timer").string()), std::string::npos)
      << out.str();
}

// Matching is exact and case-sensitive, and only the adapters' own serial numbers count. A
// lowercase spelling, a prefix and the empty string all find nothing, and ttyS0, which has no
// serial number, is never matched by the empty string.
TEST(UsbAdapters, AreFoundByTheirOwnSerialNumberOnly) {
  const std::vector<PortDescription> ports{
      {.device = "/dev/ttyS0"},
      {.device = "/dev/ttyUSB0", .serialNumber = "A50285BI", .usbId = UsbId{0x0403, 0x6001}},
      {.device = "/dev/ttyUSB1", .serialNumber = "FT5XK2QA", .usbId = UsbId{0x0403, 0x6001}},
  };
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"FT5XK2QA", "/dev/ttyUSB1"}, {"A50285BI", "/dev/ttyUSB0"}, {"a50285bi", std::nullopt},
      {"A50285B", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& [serial, device] : cases)
    EXPECT_EQ(DeviceWithSerialNumber(ports, serial), device) << serial;
}

// An empty list prints one sentence instead of a header.
TEST(PortTable, SaysSoWhenThereAreNoPorts) {
  std::ostringstream out;
  PrintPortTable({}, out);
  EXPECT_EQ(out.str(), "No serial ports found.\n");
}

}  // namespace
}  // namespace qvr::cli
