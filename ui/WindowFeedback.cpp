#include "ui/WindowFeedback.h"

namespace qvr {

// The download has stopped for this message: the bar no longer looks busy.
void WindowFeedback::ShowMessage(const Message& message) {
  bar_.StopWaiting();
  dialogs_.ShowMessage(message, details_(message));
}

void WindowFeedback::AskToProceed(const Message& message) {
  dialogs_.ShowMessage(message, details_(message));
}

void WindowFeedback::PhaseStarted(Phase phase, int steps) {
  const QString before = bar_.text();
  bar_.EnterPhase(phase, steps);
  TellIfTextChanged(before);
}

void WindowFeedback::ShowProgress(const Progress& progress) {
  const QString before = bar_.text();
  bar_.ShowProgress(progress);
  TellIfTextChanged(before);
}

void WindowFeedback::TellIfTextChanged(const QString& before) {
  if (bar_.text() != before) Q_EMIT BarTextChanged(bar_.text());
}

}  // namespace qvr
