// A station's look for a board still in its fixture: one probe, against a
// simulated device on a pseudo-terminal.
#include <gtest/gtest.h>

#include "common/Interrupted.h"
#include "download/Downloader.h"
#include "ports/PortError.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestImages.h"

namespace qvr {
namespace {

struct ProbeCase {
  std::string name;
  // Passed to the simulated device. A value of 0 makes it ignore the probe, so the fixture looks
  // empty.
  int answerProbe;  // the device answers this probe; 0: none
  bool answers;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Probe : public testing::TestWithParam<ProbeCase> {
 protected:
  Images images = test::LoadedImages();
  // Records every message the downloader addresses to the user, so the test can require that a
  // probe says nothing.
  test::RecordingFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader{comPort, images, feedback};
};

// Whether the device answers or not, exactly one byte, 0x00, goes out on the wire and no message
// reaches the user.
TEST_P(Probe, SendsOneProbeAndTellsWhetherTheDeviceAnswered) {
  test::SimulatedDevice device(sim::SimOptions{.answerProbe = GetParam().answerProbe});
  downloader.ComPort1.SetPort(device.Path());
  EXPECT_EQ(downloader.AnswersProbe(), GetParam().answers);
  EXPECT_EQ(downloader.LastRun().bytesSent, 1u);
  EXPECT_TRUE(feedback.messages.empty()) << "a look for a board tells the user nothing";
  EXPECT_EQ(device.Finish().wire, std::vector<std::uint8_t>{0x00});
}

INSTANTIATE_TEST_SUITE_P(Boards, Probe,
                         testing::Values(ProbeCase{"BoardIn", 1, true}, ProbeCase{"FixtureEmpty", 0, false}),
                         [](const auto& c) { return c.param.name; });

TEST_F(Probe, APortThatIsGoneIsAPortError) {
  const test::TempDir dir;
  // The path lies inside a fresh temporary directory and is never created, so opening it fails.
  downloader.ComPort1.SetPort((dir.Path() / "unplugged").string());
  // A port that cannot be opened raises PortError instead of reporting that no board is there, and
  // leaves the port closed.
  EXPECT_THROW(downloader.AnswersProbe(), PortError);
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

// The stop flag is already set, and the device would never answer. Only the flag can end the
// probe, and the port must be closed afterwards.
TEST_F(Probe, EndsAtOnceWhenTheUserStops) {
  test::SimulatedDevice device(sim::SimOptions{.answerProbe = 0});
  const std::atomic<bool> stop{true};
  downloader.SetInterruptFlag(&stop);
  downloader.ComPort1.SetPort(device.Path());
  EXPECT_THROW(downloader.AnswersProbe(), Interrupted);
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

}  // namespace
}  // namespace qvr
