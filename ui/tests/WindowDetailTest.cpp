// The window's messages keep their own text and say more on a second line:
// the port and the system's reason, where a file went wrong, where the
// kernel was looked for.
#include <QRadioButton>
#include <functional>

#include "download/ProgramMessages.h"
#include "images/LoadMessages.h"
#include "ports/ComPort.h"
#include "ports/PortName.h"
#include "tests/support/SRecords.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

using WindowDetail = WindowTest;

// Every failed port open shows this message; only its detail line tells the causes apart.
const Message CannotOpen = ResultMessage(ProgramResult::CannotOpenPort);

TEST_F(WindowDetail, APortThatIsNotThereNamesItsDeviceAndTheSystemsReason) {
  // A path in the test folder that is never created, so opening it fails.
  const std::string missing = (dir.Path() / "no-such-tty").string();
  RoutePort("COM3", missing);
  // The window uses the port of the checked button, so COM3 is chosen before the routed path can
  // matter.
  form->COM_3->click();
  Load(DemoProgram());
  Program();
  // The reset message comes first with an empty detail, then the open failure naming the port and
  // its path.
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), CannotOpen}));
  EXPECT_EQ(dialogs.details,
            (std::vector<std::string>{"", "COM3 (" + missing + "): No such file or directory"}));
}

TEST_F(WindowDetail, APortInUseSaysSo) {
  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  // Opening the simulated device here first keeps it held, so the window's own open of COM1 fails.
  ComPort holder(WireLine);
  holder.SetPort(device.Path());
  holder.Open();
  // Stops early, with the reason, if the device could not be held.
  ASSERT_TRUE(holder.Connected()) << holder.OpenError();
  Load(DemoProgram());
  Program();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), CannotOpen}));
  ASSERT_EQ(dialogs.details.size(), 2u);
  // Only the start is compared, since the text after it may vary.
  const std::string inUse = ResolvePort("COM1").description + " is in use";
  EXPECT_EQ(dialogs.details[1].rfind(inUse, 0), 0u) << dialogs.details[1];
}

TEST_F(WindowDetail, ALoadFailureSaysWhereTheFileWentWrong) {
  const std::string file =
      dir.Write("bad-sum.a20", SRecord(1, 0x0000, {0x01}) + "S1040010010A\r\n" + S9()).string();
  Load(file);
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{{"Checksum error", "File error", MessageIcon::Error}}));
  ASSERT_EQ(dialogs.details.size(), 1u);
  // The detail starts with the file, a colon and the line, then the record number and its address.
  EXPECT_EQ(dialogs.details[0].rfind(file + ":2: record 2 (address 0010): ", 0), 0u) << dialogs.details[0];
}

struct KernelCase {
  const char* name;
  std::string content;                                    // empty: no kernel file
  std::function<std::string(const std::string&)> detail;  // how the line begins, given the folder
};

// At start and at each "Program", which sends nothing.
TEST_F(WindowDetail, AKernelNotLoadedSaysWhereItWasLookedFor) {
  // Each case gets its own subfolder as the working directory, so the kernel is looked for there.
  const KernelCase cases[] = {
      {"missing", "",
       [](const std::string& folder) {
         return "Looked for " + folder + "/Velkor.a20: No such file or directory. Put Velkor.a20 in " +
                folder + ", or start qvr-download from the folder that holds it.";
       }},
      {"broken", "S1040000010A\r\n" + S9(),
       [](const std::string& folder) { return folder + "/Velkor.a20:1: record 1 "; }},
  };
  for (const KernelCase& kernel : cases) {
    SCOPED_TRACE(kernel.name);
    const std::filesystem::path folder = dir.Path() / kernel.name;
    std::filesystem::create_directory(folder);
    // The missing case writes no kernel file at all.
    if (!kernel.content.empty()) dir.Write(std::string(kernel.name) + "/Velkor.a20", kernel.content);
    // The old working-directory object is destroyed before the new one is made.
    here.reset();
    here.emplace(folder);
    // The window is rebuilt after the directory change, so its start-up kernel load runs in the
    // new folder, with dialogs cleared so only this case's messages count.
    dialogs = {};
    form = std::make_unique<TForm1>(dialogs);
    form->show();
    Load(DemoProgram());
    SimulatedDevice device;
    RoutePort("COM1", device.Path());
    Program();

    // With no kernel loaded nothing reaches the device.
    EXPECT_TRUE(device.Finish().wire.empty());
    // Two identical messages: one from start-up, one from Program.
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{KernelLoadFailedMessage(), KernelLoadFailedMessage()}));
    ASSERT_EQ(dialogs.details.size(), 2u);
    const std::string expected = kernel.detail(folder.string());
    // Only the start of the detail is compared; the broken case checks up to "record 1 ".
    EXPECT_EQ(dialogs.details[0].substr(0, expected.size()), expected);
    // Program repeats the start-up detail word for word.
    EXPECT_EQ(dialogs.details[1], dialogs.details[0]);
  }
}

// A device that fails says where it stopped and what to do, as qvr-program does.
struct DeviceFailure {
  const char* name;
  sim::SimOptions device;
  ProgramResult result;
  const char* detailStart;
};

// Runs the fixture once for each DeviceFailure listed below.
class WindowDeviceFailure : public WindowTest, public ::testing::WithParamInterface<DeviceFailure> {};

TEST_P(WindowDeviceFailure, SaysWhereTheDownloadStopped) {
  const DeviceFailure& failure = GetParam();
  // Each case's SimOptions set one misbehaviour of the simulated device.
  SimulatedDevice device(failure.device);
  RoutePort("COM1", device.Path());
  Load(DemoProgram());
  Program();
  ASSERT_EQ(dialogs.messages, (std::vector<Message>{ResetMessage(), ResultMessage(failure.result)}));
  // A detail is recorded with every message, so index 1 exists once the ASSERT above holds.
  EXPECT_EQ(dialogs.details[1].rfind(failure.detailStart, 0), 0u) << dialogs.details[1];
}

// The last lambda names each instance after its case, such as KernelStall.
INSTANTIATE_TEST_SUITE_P(Devices, WindowDeviceFailure,
                         ::testing::Values(DeviceFailure{"WrongSyncReply",
                                                         {.syncReply = 0x00},
                                                         ProgramResult::IllegalResponse,
                                                         "The sync (55) was answered with 00, expected AA"},
                                           DeviceFailure{"EraseFailed",
                                                         {.eraseReply = 0x55},
                                                         ProgramResult::EraseError,
                                                         "The erase result was 55, expected AA"},
                                           DeviceFailure{
                                               "KernelStall",
                                               {.kernelStall = 500},
                                               ProgramResult::NoResponse,
                                               "The device stopped answering at kernel byte 501 of 1024"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qvr::test
