#pragma once

#include "download/Feedback.h"
#include "ui/Dialogs.h"

class QProgressBar;

namespace qvr {

// How the core reaches the user of the window: message boxes through the
// dialogs, progress on the window's bar. A transfer runs on the window's own
// thread, so every progress step and every wait for the device also lets the
// window repaint; user input is left queued for InputBlock to drop.
class WindowFeedback : public Feedback {
 public:
  WindowFeedback(QProgressBar& bar, Dialogs& dialogs) : bar_(bar), dialogs_(dialogs) {}

  void ShowMessage(const Message& message) override;
  void ShowProgress(const Progress& progress) override;
  void Waiting() override;

 private:
  QProgressBar& bar_;
  Dialogs& dialogs_;
};

}  // namespace qvr
