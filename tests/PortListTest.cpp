// What --list-ports shows: the machine's ports and the COM names that stand for them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli/PortList.h"
#include "cli/ProgramCommand.h"
#include "ports/PortInfo.h"
#include "run/ExitCodes.h"
#include "sim/Pty.h"
#include "tests/support/TempDir.h"

namespace qvr::cli {
namespace {

// QVR_COMn set for the life of the object, unset after.
class ComMapping {
 public:
  ComMapping(std::string comName, const std::string& device) : variable_("QVR_" + std::move(comName)) {
    ::setenv(variable_.c_str(), device.c_str(), 1);
  }
  ~ComMapping() { ::unsetenv(variable_.c_str()); }
  ComMapping(const ComMapping&) = delete;
  ComMapping& operator=(const ComMapping&) = delete;

 private:
  std::string variable_;
};

std::string LineOf(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(start + " ")) return line;
  }
  return "";
}

TEST(ListPorts, ShowsEachComNameAtTheDeviceItStandsForAndNoneThatHasNoDevice) {
  const sim::Pty pty;
  const test::TempDir dir;
  const auto link = dir.Path() / "adapter";
  std::filesystem::create_symlink(pty.SlavePath(), link);
  const ComMapping com2("COM2", pty.SlavePath());
  const ComMapping com4("COM4", link.string());  // the same device by another name
  const ComMapping com3("COM3", "/nonexistent/ttyUSB9");
  const ComMapping com1("COM1", dir.Write("plain-file", "").string());

  std::ostringstream out;
  EXPECT_EQ(ListPorts(out), run::ExitOk);
  EXPECT_TRUE(out.str().starts_with("PORT ")) << out.str();
  EXPECT_NE(LineOf(out.str(), pty.SlavePath()).find(" COM2,COM4"), std::string::npos) << out.str();
  for (const char* absent : {"COM1", "COM3", "nonexistent", "plain-file"}) {
    EXPECT_EQ(out.str().find(absent), std::string::npos) << absent << " listed:\n" << out.str();
  }
}

TEST(ListPorts, ShowsAComNameThatStandsForAPortOnTheNetwork) {
  const ComMapping com1("COM1", "rfc2217://lab-box:7001");
  std::ostringstream out;
  EXPECT_EQ(ListPorts(out), run::ExitOk);
  EXPECT_NE(LineOf(out.str(), "rfc2217://lab-box:7001").find(" COM1 "), std::string::npos) << out.str();
}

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
  EXPECT_EQ(out.str(),
            "PORT          COM   DESCRIPTION      MANUFACTURER  USB ID     SERIAL\n"
            "/dev/ttyUSB0  COM1  FT232R USB UART  FTDI          0403:6001  A50285BI\n"
            "/dev/ttyS0\n");
}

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

TEST(PortTable, SaysSoWhenThereAreNoPorts) {
  std::ostringstream out;
  PrintPortTable({}, out);
  EXPECT_EQ(out.str(), "No serial ports found.\n");
}

}  // namespace
}  // namespace qvr::cli
