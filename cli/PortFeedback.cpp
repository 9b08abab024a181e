/*
 * Shows one port's download as it runs: a live terminal line with the phase, a bar or elapsed
 * seconds, and JSON phase and progress objects. PhaseStarted resets the per-phase state (steps,
 * count, last JSON tenth, last shown second, start time), so ShowProgress, which reads the current
 * phase unchecked, needs a phase started first. ShowProgress and Waiting redraw through DrawLive,
 * which draws only on a terminal. EndLine draws a last frame before the screen ends the slot's
 * live line.
 */
#include "cli/PortFeedback.h"

#include <cmath>
#include <cstdio>

#include "cli/JsonEvents.h"
#include "download/Wire.h"
#include "run/FailureDetail.h"

namespace qvr::cli {

namespace {

constexpr int BarWidth = 24;
constexpr std::chrono::milliseconds RedrawInterval(100);
// Integer division truncates: 4500 ms would show as 4 s.
constexpr int EraseSeconds = EraseReplyMs / 1000;

std::string MinutesSeconds(double seconds) {
  // Rounding comes before the split, so 59.6 seconds reads "1:00", not "0:60".
  const long whole = std::lround(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

PortFeedback::PortFeedback(Screen& screen, std::string port, int slot, std::string label, bool keepPhaseLines)
    : screen_(screen),
      port_(std::move(port)),
      slot_(slot),
      label_(std::move(label)),
      keepPhaseLines_(keepPhaseLines) {}

void PortFeedback::PhaseStarted(Phase phase, int steps) {
  // When the same phase starts again, the live line is not ended and no new title or JSON object
  // is sent; only the counters and clock start over.
  const bool again = phase_ == phase;
  if (!again && keepPhaseLines_) EndLine();
  phase_ = phase;
  steps_ = steps;
  done_ = 0;
  jsonTenth_ = -1;
  shownSeconds_ = -1;
  phaseStart_ = Clock::now();
  DrawLive();
  // A station probing for its next board starts the probe again and again;
  // the phase is named once.
  if (again) return;
  screen_.Json(PhaseObject(port_, phase, steps));
  std::string line = label_ + run::PhaseTitle(phase);
  if (steps > 0) line += " (" + std::to_string(steps) + ")";
  if (phase == Phase::Erase) line += " (up to " + std::to_string(EraseSeconds) + " s)";
  screen_.Progress(line);
}

void PortFeedback::ShowProgress(const Progress& progress) {
  // An unchanged count does nothing; a count that goes down still counts as a change.
  if (progress.steps == done_) return;
  const int done = done_ = progress.steps;
  // A terminal needs no more than about ten frames a second.
  const auto now = Clock::now();
  // The last step is always drawn, so the bar ends at 100% even inside the 100 ms window.
  if (done == steps_ || now - drawnAt_ >= RedrawInterval) DrawLive();
  // Every tenth of the phase, so a long phase is a dozen lines, not hundreds.
  const int tenth = steps_ > 0 ? static_cast<int>(10LL * done / steps_) : 10;
  if (tenth == jsonTenth_) return;
  jsonTenth_ = tenth;
  screen_.Json(ProgressObject(port_, *phase_, done, steps_));
}

void PortFeedback::Waiting() {
  // Only phases without a step count tick by seconds, and each second is drawn once.
  if (!phase_ || steps_ > 0) return;
  const std::chrono::duration<double> elapsed = Clock::now() - phaseStart_;
  const long seconds = static_cast<long>(elapsed.count());
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  DrawLive();
  if (*phase_ != Phase::Erase) return;
  // Erase time goes out as seconds done out of EraseSeconds; the count can pass that limit.
  screen_.Json(ProgressObject(port_, *phase_, static_cast<int>(seconds), EraseSeconds));
}

void PortFeedback::EndLine() {
  // The line that stays shows where the phase ended, not its last frame.
  DrawLive();
  screen_.EndLive(slot_, keepPhaseLines_);
}

std::string PortFeedback::StepsText(double elapsed) const {
  // Only called when steps_ is above zero. Done 57 of 200 gives 28% and 28 * 24 / 100 = 6 filled
  // marks.
  const int percent = static_cast<int>(100LL * done_ / steps_);
  const int filled = percent * BarWidth / 100;
  std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(BarWidth - filled), '.') + "] " +
                     std::to_string(done_) + "/" + std::to_string(steps_) + " " + std::to_string(percent) +
                     "%";
  if (done_ > 0 && done_ < steps_)
    text += "  " + MinutesSeconds(elapsed * (steps_ - done_) / done_) + " left";
  return text;
}

void PortFeedback::DrawLive() {
  if (screen_.Style() != OutputStyle::Terminal || !phase_) return;
  const std::chrono::duration<double> elapsed = Clock::now() - phaseStart_;
  std::string text = label_ + run::PhaseTitle(*phase_) + "  ";
  if (steps_ > 0) {
    text += StepsText(elapsed.count());
  } else {
    text += std::to_string(static_cast<long>(elapsed.count())) + " s";
    if (*phase_ == Phase::Erase) text += " (up to " + std::to_string(EraseSeconds) + " s)";
  }
  screen_.Live(slot_, text);
  // ShowProgress compares against this to hold redraws to one per 100 ms.
  drawnAt_ = Clock::now();
}

}  // namespace qvr::cli
