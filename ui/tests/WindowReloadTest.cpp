// "Program" sends the program file as it is on disk: one rebuilt since it
// was loaded is loaded again first.
#include "download/ProgramMessages.h"
#include "images/LoadHexFile.h"
#include "tests/support/SRecords.h"
#include "tests/support/SimulatedDevice.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

using WindowReload = WindowTest;

// Loads the file directly with LoadHexFile into a fresh Image and returns its bytes. A failed load
// is reported with the file name.
std::vector<std::uint8_t> ImageOf(const std::string& fileName) {
  Image image;
  EXPECT_EQ(LoadHexFile(fileName, image, 0), LoadResult::Loaded) << fileName;
  return {image.begin(), image.end()};
}

// The file is rewritten after loading with other records, and the device must get the bytes of the
// new contents. Each Program press gives two detail strings, one per message. The first reports
// the reload; on an unchanged file both are empty.
TEST_F(WindowReload, AFileRebuiltAfterLoadingIsLoadedAgainAndSent) {
  const std::string program = dir.Write("rebuilt.a20", SRecord(1, 0x0000, {0x01, 0x02}) + S9()).string();
  Load(program);
  dir.Write("rebuilt.a20", SRecord(1, 0x0100, {0x0A, 0x0B, 0x0C}) + SRecord(1, 0x4000, {0x7E}) + S9());

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Program();
  const sim::SessionResult session = device.Finish();
  EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
  EXPECT_EQ(session.image, ImageOf(program)) << "the device got the file as it is now";
  EXPECT_EQ(dialogs.messages,
            (std::vector<Message>{ResetMessage(), ResultMessage(ProgramResult::Programmed)}));
  ASSERT_EQ(dialogs.details.size(), 2u);
  EXPECT_EQ(dialogs.details[0], program + " changed since it was loaded: loaded it again.")
      << "said with the reset prompt, before anything is sent";

  SimulatedDevice again;
  RoutePort("COM1", again.Path());
  // Resetting dialogs clears the messages and details recorded during the first run.
  dialogs = {};
  Program();
  EXPECT_EQ(again.Finish().image, ImageOf(program));
  EXPECT_EQ(dialogs.details, (std::vector<std::string>{"", ""})) << "unchanged: nothing to say";
}

TEST_F(WindowReload, AReloadThatFailsShowsItsLoadMessageAndSendsNothing) {
  const std::string program = dir.Write("broken.a20", SRecord(1, 0x0000, {0x01}) + S9()).string();
  Load(program);
  dir.Write("broken.a20", "S1040000010A\r\n" + S9());

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Program();
  EXPECT_TRUE(device.Finish().wire.empty());
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{{"Checksum error", "File error", MessageIcon::Error}}));
  ASSERT_EQ(dialogs.details.size(), 1u);
  EXPECT_EQ(dialogs.details[0].rfind(program + ":1: record 1", 0), 0u) << dialogs.details[0];
  EXPECT_FALSE(form->LoadedImages().FileLoaded);
  EXPECT_FALSE(form->ComPort1().Connected());
}

// A file removed after loading stops Program before the port is used. The detail pairs the path
// with the system's error text.
TEST_F(WindowReload, AFileGoneSinceLoadingIsNotSent) {
  const std::string program = dir.Write("gone.a20", SRecord(1, 0x0000, {0x01}) + S9()).string();
  Load(program);
  std::filesystem::remove(program);

  SimulatedDevice device;
  RoutePort("COM1", device.Path());
  Program();
  EXPECT_TRUE(device.Finish().wire.empty());
  EXPECT_EQ(dialogs.messages,
            (std::vector<Message>{{"File does not exist", "File error", MessageIcon::Error}}));
  EXPECT_EQ(dialogs.details, (std::vector<std::string>{program + ": No such file or directory"}));
}

}  // namespace
}  // namespace qvr::test
