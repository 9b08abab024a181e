/*
 * Turns download phases and progress into the window's progress bar. PhaseText picks the words for
 * each phase, and EnterPhase either makes the bar busy, sets a kernel range or leaves the range to
 * later progress. ShowProgress moves the bar and renumbers records, StopWaiting leaves busy mode,
 * and ShowIdle returns to an empty bar over ImageSize. The text is kept in text_ and returned by
 * text(), so it stays shown on a busy bar.
 */
#include "ui/PhaseBar.h"

#include <algorithm>

#include "images/Image.h"

namespace qvr {

namespace {

// The phases whose answer may take seconds: 5 probes of 1 s, the erase of up to 10 s.
bool Busy(Phase phase) { return phase == Phase::Probe || phase == Phase::Sync || phase == Phase::Erase; }

}  // namespace

QString PhaseText(Phase phase, int steps, int done) {
  switch (phase) {
    case Phase::Probe:
      return QStringLiteral("Probing...");
    case Phase::Sync:
      return QStringLiteral("Sync");
    case Phase::Kernel:
      return QStringLiteral("Kernel");
    case Phase::Erase:
      return QStringLiteral("Erasing...");
    case Phase::Records:
      // The record on its way: one more than those answered, until the last.
      if (steps == 0) return QStringLiteral("Records");
      // With 12 steps and 3 answered: "Record 4 of 12"; with 12 answered, min(13, 12) keeps it at
      // "Record 12 of 12".
      return QStringLiteral("Record %1 of %2").arg(std::min(done + 1, steps)).arg(steps);
    case Phase::EndRecord:
      break;
  }
  // EndRecord, and any value outside the switch, falls through to this text.
  return QStringLiteral("End record");
}

PhaseBar::PhaseBar(QWidget* parent) : QProgressBar(parent) { ShowIdle({}); }

void PhaseBar::ShowIdle(const QString& file) {
  setRange(0, static_cast<int>(ImageSize));
  setValue(0);
  ShowText(file);
  setTextVisible(!file.isEmpty());
}

void PhaseBar::EnterPhase(Phase phase, int steps) {
  phase_ = phase;
  steps_ = steps;
  setTextVisible(true);
  ShowText(PhaseText(phase, steps, 0));
  if (Busy(phase)) {
    // A range of 0 to 0 makes Qt draw the bar as busy.
    setRange(0, 0);
  } else if (phase == Phase::Kernel) {
    setRange(0, steps);
    setValue(0);
  }
}

void PhaseBar::ShowProgress(const Progress& progress) {
  if (maximum() != progress.maximum) setRange(0, progress.maximum);
  setValue(progress.position);
  // Only the Records phase renumbers its text as progress arrives.
  if (phase_ == Phase::Records) ShowText(PhaseText(phase_, steps_, progress.steps));
}

void PhaseBar::StopWaiting() {
  // A maximum of 0 means the bar is busy; any other bar is left as it is.
  if (maximum() != 0) return;
  setRange(0, static_cast<int>(ImageSize));
  setValue(0);
}

void PhaseBar::ShowText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

}  // namespace qvr
