/*
 * Turns a download's phase and progress calls into SlotActivity values for show_. Repeats are
 * dropped, and progress within one state is sent at most about once a second. Phase starts and
 * ShowState go through at once; progress goes at once only when the phase's last step is done.
 */
#include "station/SlotFeedback.h"

#include <cmath>

namespace qvr::station {

namespace {

constexpr auto ProgressInterval = std::chrono::milliseconds(1000);

}  // namespace

void SlotFeedback::PhaseStarted(Phase phase, int steps) {
  steps_ = steps;
  done_ = 0;
  phaseStart_ = Clock::now();
  // Every probe for the next board starts the probe phase again.
  if (phase == Phase::Probe) {
    activity_ = {.state = SlotState::WaitingForBoard};
  } else {
    activity_ = {.state = SlotState::Programming, .phase = phase, .percent = steps > 0 ? 0 : -1};
  }
  Send(true);
}

void SlotFeedback::ShowProgress(const Progress& progress) {
  if (activity_.state != SlotState::Programming || steps_ == 0 || progress.steps == done_) return;
  done_ = progress.steps;
  const std::chrono::duration<double> elapsed = Clock::now() - phaseStart_;
  // 100LL keeps the product wide; 3 of 8 steps gives 37.
  activity_.percent = static_cast<int>(100LL * done_ / steps_);
  activity_.seconds =
      done_ > 0 ? static_cast<int>(std::lround(elapsed.count() * (steps_ - done_) / done_)) : -1;
  Send(done_ == steps_);
}

void SlotFeedback::Waiting() {
  if (activity_.state != SlotState::Programming || steps_ > 0) return;
  const std::chrono::duration<double> elapsed = Clock::now() - phaseStart_;
  activity_.seconds = static_cast<int>(elapsed.count());
  Send(false);
}

void SlotFeedback::ShowState(const SlotActivity& activity) {
  activity_ = activity;
  Send(true);
}

void SlotFeedback::Send(bool now) {
  if (shown_ == activity_) return;
  // The throttle holds only within one state; a new state, or the first activity, goes through.
  if (!now && shown_ && shown_->state == activity_.state && Clock::now() - shownAt_ < ProgressInterval)
    return;
  shown_ = activity_;
  shownAt_ = Clock::now();
  show_(activity_);
}

}  // namespace qvr::station
