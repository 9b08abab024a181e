#include "ui/WindowFeedback.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace qvr {

namespace {

// Paints and answers the window system, but runs no handler of the user's.
void KeepWindowAlive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

void WindowFeedback::ShowMessage(const Message& message) { dialogs_.ShowMessage(message); }

void WindowFeedback::ShowProgress(const Progress& progress) {
  if (bar_.maximum() != progress.maximum) bar_.setMaximum(progress.maximum);
  bar_.setValue(progress.position);
  KeepWindowAlive();
}

void WindowFeedback::Waiting() { KeepWindowAlive(); }

}  // namespace qvr
