#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "download/Feedback.h"

class QObject;

namespace qvr {

// Carries a download's feedback from the thread it runs on to the window's
// thread, where `window` shows it. A message waits there until the user has
// dismissed its box, so that the download goes on in the order the user
// sees: the reset prompt before the port is opened, the result before it is
// closed. Phases and progress do not wait.
class FeedbackBridge : public Feedback {
 public:
  // `window` is used on the thread of `context`, which must outlive the bridge's calls.
  FeedbackBridge(Feedback& window, QObject& context) : window_(window), context_(context) {}

  // From the download's thread.
  void ShowMessage(const Message& message) override;
  void AskToProceed(const Message& message) override;
  void PhaseStarted(Phase phase, int steps) override;
  void ShowProgress(const Progress& progress) override;

  // From the window's thread as it goes away: a message being waited for
  // counts as dismissed, and no later one is waited for.
  void Cancel();

 private:
  void Post(std::function<void()> call);
  void PostAndWait(std::function<void()> call);

  Feedback& window_;
  QObject& context_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool cancelled_ = false;
};

}  // namespace qvr
