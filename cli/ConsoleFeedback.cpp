/*
 * Console side of Feedback. Messages go to stdout, and error messages go to stderr. Progress is
 * written to stderr, either as a bar redrawn in place or as a line at every 10 % step.
 * SetProgressMax must come before positions: it sets the scale and starts the clock that the
 * remaining-time estimate uses. Position 0 ends a drawn bar and resets the last shown percentage.
 * Any message first ends a bar still on screen, so text never joins the bar's line.
 */
#include "ConsoleFeedback.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qvr::cli {

namespace {
constexpr int BarWidth = 40;
constexpr int PlainStepPercent = 10;
}  // namespace

void ConsoleFeedback::ShowMessage(const Message& message) {
  EndProgressLine();
  // The bar is closed first. Otherwise the message would continue the bar's line after its "\r".
  std::ostream& stream = message.icon == MessageIcon::Error ? err_ : out_;
  stream << message.text << std::endl;
}

void ConsoleFeedback::AskToProceed(const Message& message) {
  ShowMessage(message);
  // With assumeReset nothing is read from `in_`. The line read otherwise is thrown away; end of
  // input also ends the wait.
  if (settings_.assumeReset) return;
  out_ << "Press Enter when the device is in bootstrap mode." << std::endl;
  std::string line;
  std::getline(in_, line);
}

void ConsoleFeedback::SetProgressMax(int max) {
  // The maximum is held at 1 or more, so the division in SetProgressPosition never divides by
  // zero. The -1 makes the next position count as a change.
  max_ = std::max(max, 1);
  shownPercent_ = -1;
  start_ = std::chrono::steady_clock::now();
}

void ConsoleFeedback::SetProgressPosition(int position) {
  // Position 0 starts a phase over and draws nothing. Returning here also keeps the time estimate
  // from dividing by a zero position.
  if (position == 0) {
    EndProgressLine();
    shownPercent_ = -1;
    return;
  }
  // The 64-bit product keeps 100 × position from overflowing int. Example: position 100 of 250
  // gives 40.
  const int percent = static_cast<int>(100LL * position / max_);
  // A bar redraws at every new percentage. Plain lines appear only when the tens digit changes.
  // Because -1 / 10 is 0 in integer division, percentages 0–9 are never printed, and the first
  // plain line is at 10 %.
  const bool due = settings_.progressBar ? percent != shownPercent_
                                         : percent / PlainStepPercent != shownPercent_ / PlainStepPercent;
  if (!due) return;
  shownPercent_ = percent;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // Linear extrapolation from the rate so far. For example, 12 s elapsed at 100 of 250 gives 12 ×
  // 150 / 100 = 18 s left.
  DrawProgress(percent, elapsed.count() * (max_ - position) / position);
}

void ConsoleFeedback::DrawProgress(int percent, double secondsLeft) {
  const long left = std::lround(secondsLeft);
  if (!settings_.progressBar) {
    err_ << percent << "% sent, " << left << " s left" << std::endl;
    return;
  }
  // A 40-character bar. For example, 40 % fills 16 '#' and leaves 24 '.'.
  const int filled = percent * BarWidth / 100;
  // "\r" returns to the start of the line so each draw overwrites the last. The time is shown as
  // m:ss, so 75 s prints as "1:15". A flush is needed because no newline ends the line.
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(BarWidth - filled), '.') << "] " << percent << "%  "
       << left / 60 << ':' << (left % 60 < 10 ? "0" : "") << left % 60 << " left " << std::flush;
  barOnScreen_ = true;
}

void ConsoleFeedback::EndProgressLine() {
  // No newline is written when nothing has been drawn, as in plain mode where each step already
  // ends its own line.
  if (!barOnScreen_) return;
  err_ << std::endl;
  barOnScreen_ = false;
}

}  // namespace qvr::cli
