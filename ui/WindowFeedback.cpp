#include "WindowFeedback.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace qvr {

namespace {

// Paints and answers the window system, but runs no handler of the user's.
void KeepWindowAlive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

void WindowFeedback::ShowMessage(const Message& message) { dialogs_.ShowMessage(message); }

void WindowFeedback::SetProgressMax(int max) {
  bar_.setMaximum(max);
  KeepWindowAlive();
}

void WindowFeedback::SetProgressPosition(int position) {
  bar_.setValue(position);
  KeepWindowAlive();
}

void WindowFeedback::Waiting() { KeepWindowAlive(); }

}  // namespace qvr
