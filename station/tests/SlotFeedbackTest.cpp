// What a slot's downloads send to its tile: each change of state or phase at
// once, progress seldom, nothing twice.
#include <gtest/gtest.h>

#include <thread>

#include "station/SlotFeedback.h"

namespace qvr::station {
namespace {

using namespace std::chrono_literals;

// Records every activity that the feedback passes to its callback, in the order they arrive.
class SlotFeedbackTest : public testing::Test {
 protected:
  std::vector<SlotActivity> shown;
  SlotFeedback feedback{[this](const SlotActivity& activity) { shown.push_back(activity); }};
};

// Three rounds of probing and waiting produce a single WaitingForBoard, because a repeat of what
// was last shown is not sent again.
TEST_F(SlotFeedbackTest, ProbingAgainAndAgainIsOneWaitForABoard) {
  for (int run = 0; run < 3; ++run) {
    feedback.PhaseStarted(Phase::Probe, 0);
    feedback.Waiting();
  }
  EXPECT_EQ(shown, (std::vector<SlotActivity>{{.state = SlotState::WaitingForBoard}}));
}

// 1026 steps with no pause between them: only the start (0 %) and the end (100 %, 0 s left) are
// shown. Every step in between falls inside the time limit between updates.
TEST_F(SlotFeedbackTest, AFastTransferShowsItsStartAndItsEndOnly) {
  feedback.PhaseStarted(Phase::Kernel, 1026);
  for (int step = 1; step <= 1026; ++step) feedback.ShowProgress({.steps = step});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (SlotActivity{.state = SlotState::Programming, .phase = Phase::Kernel, .percent = 0}));
  EXPECT_EQ(shown[1].percent, 100);
  EXPECT_EQ(shown[1].seconds, 0);
}

// 19 steps 100 ms apart take about 1.9 s. The test allows the start plus one update per whole
// second that passed, so slow machines still pass.
TEST_F(SlotFeedbackTest, ProgressGoesOutOnceASecondAtMost) {
  const auto start = std::chrono::steady_clock::now();
  feedback.PhaseStarted(Phase::Records, 20);
  for (int step = 1; step < 20; ++step) {
    feedback.ShowProgress({.steps = step});
    std::this_thread::sleep_for(100ms);
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(shown.size(), 2u);
  EXPECT_LE(shown.size(), 1u + static_cast<std::size_t>(seconds.count())) << "the start, then one a second";
  EXPECT_EQ(shown.back().phase, Phase::Records);
}

// A phase with no steps is shown with percent -1. The call to Waiting after more than a second
// sends the phase once more, with the seconds that have passed.
TEST_F(SlotFeedbackTest, APhaseWithoutStepsCountsItsSeconds) {
  feedback.PhaseStarted(Phase::Erase, 0);
  std::this_thread::sleep_for(1100ms);
  feedback.Waiting();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].phase, Phase::Erase);
  EXPECT_EQ(shown[1].percent, -1);
  EXPECT_GE(shown[1].seconds, 1) << "a busy machine may sleep longer, never shorter";
}

// AskToProceed keeps no message. A message from ShowMessage is handed out once by TakeMessage,
// which leaves nothing behind it.
TEST_F(SlotFeedbackTest, KeepsTheMessageThatEndedTheDownloadForTheOutcome) {
  feedback.AskToProceed({"Reset QVR before proceding", "QVR Info", MessageIcon::Information});
  EXPECT_FALSE(feedback.TakeMessage()) << "a station asks for no reset";
  feedback.ShowMessage({"Programming ok", "QVR Info", MessageIcon::Information});
  EXPECT_EQ(feedback.TakeMessage()->text, "Programming ok");
  EXPECT_FALSE(feedback.TakeMessage());
  feedback.ShowState({.state = SlotState::AwaitingRemoval});
  EXPECT_EQ(shown.back().state, SlotState::AwaitingRemoval);
}

}  // namespace
}  // namespace qvr::station
