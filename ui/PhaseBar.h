#pragma once

#include <QProgressBar>
#include <QString>

#include "download/Feedback.h"

namespace qvr {

// What the bar says in `phase`, which has `steps` steps, once `done` of them
// are done: "Probing...", "Kernel", "Record 3 of 12".
QString PhaseText(Phase phase, int steps, int done);

// The window's progress bar, which also says what the download is doing:
// the phase as its text, busy while the device owes an answer that can take
// seconds (the probes, the erase), and the transfers' progress. Idle, it is
// empty and names the loaded program file, if any.
//
// Qt hides a busy bar's text; this one shows it. It adds nothing to Qt's
// meta-objects, so it has no Q_OBJECT and goes by QProgressBar's class name.
class PhaseBar : public QProgressBar {
 public:
  explicit PhaseBar(QWidget* parent);

  // `file`: the loaded program file's name, or empty.
  void ShowIdle(const QString& file);
  void EnterPhase(Phase phase, int steps);
  void ShowProgress(const Progress& progress);
  // No longer busy, as when a message ends the download; the text stays.
  void StopWaiting();

  QString text() const override { return text_; }

 private:
  void ShowText(const QString& text);

  QString text_;
  Phase phase_ = Phase::Probe;
  int steps_ = 0;
};

}  // namespace qvr
