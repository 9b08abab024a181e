#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "download/Feedback.h"
#include "ui/Dialogs.h"
#include "ui/PhaseBar.h"

namespace qvr {

// What the window shows of a download, on the window's thread: each message
// as a box, followed by the line that helps where the window has one, and
// the phases and progress on the bar.
class WindowFeedback : public QObject, public Feedback {
  Q_OBJECT

 public:
  // The line that follows `message`; empty for none.
  using Details = std::function<std::string(const Message& message)>;

  WindowFeedback(PhaseBar& bar, Dialogs& dialogs, Details details)
      : bar_(bar), dialogs_(dialogs), details_(std::move(details)) {}

  void ShowMessage(const Message& message) override;
  void AskToProceed(const Message& message) override;
  void PhaseStarted(Phase phase, int steps) override;
  void ShowProgress(const Progress& progress) override;

 Q_SIGNALS:
  // The bar says something else.
  void BarTextChanged(const QString& text);

 private:
  void TellIfTextChanged(const QString& before);

  PhaseBar& bar_;
  Dialogs& dialogs_;
  Details details_;
};

}  // namespace qvr
