#include "ui/FeedbackBridge.h"

#include <QObject>
#include <memory>

namespace qvr {

void FeedbackBridge::ShowMessage(const Message& message) {
  PostAndWait([this, message] { window_.ShowMessage(message); });
}

void FeedbackBridge::AskToProceed(const Message& message) {
  PostAndWait([this, message] { window_.AskToProceed(message); });
}

void FeedbackBridge::PhaseStarted(Phase phase, int steps) {
  Post([this, phase, steps] { window_.PhaseStarted(phase, steps); });
}

void FeedbackBridge::ShowProgress(const Progress& progress) {
  Post([this, progress] { window_.ShowProgress(progress); });
}

void FeedbackBridge::Cancel() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
  answered_.notify_all();
}

// Calls posted to one thread run in the order they were posted.
void FeedbackBridge::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

// A call still queued when the window goes away is dropped with it, so the
// wait ends on Cancel as well as on the call's return.
void FeedbackBridge::PostAndWait(std::function<void()> call) {
  auto done = std::make_shared<bool>(false);
  Post([this, call = std::move(call), done] {
    call();
    const std::lock_guard lock(mutex_);
    *done = true;
    answered_.notify_all();
  });
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return *done || cancelled_; });
}

}  // namespace qvr
