#pragma once

#include <QFrame>
#include <optional>
#include <string>

#include "job/Job.h"
#include "run/Outcome.h"
#include "station/BoardCounts.h"
#include "station/SlotActivity.h"
#include "station/VerdictLook.h"

class QLabel;
class QProgressBar;

namespace qvr::station {

// One slot at a glance, readable from two metres: its name and port, what it
// does, and its last board's verdict in large type, in colour, as a word and
// with an icon. A screen reader reads the whole tile as its accessible name.
class SlotTile : public QFrame {
  Q_OBJECT

 public:
  SlotTile(const JobSlot& slot, QWidget* parent);

  void ShowActivity(const SlotActivity& activity);
  void ShowBoard(const run::Outcome& outcome);
  void ShowCounts(double runningSeconds);

  const BoardCounts& Counts() const { return counts_; }
  const std::optional<run::Outcome>& Last() const { return last_; }
  // What a screen reader hears.
  QString Spoken() const;

 private:
  void KeepSizeWhileProgramming();
  QLayout* TitleRow();
  QLayout* VerdictRow();
  void ShowVerdict();
  void ShowSign(const VerdictLook& look, const std::string& word, const std::string& result,
                const std::string& detail);
  void UpdateSpoken();

  const JobSlot slot_;
  SlotActivity activity_;
  std::optional<run::Outcome> last_;
  BoardCounts counts_;
  QLabel* const state_;
  QLabel* const note_;
  QProgressBar* const progress_;
  QLabel* const icon_;
  QLabel* const verdict_;
  QLabel* const result_;
  QLabel* const detail_;
  QLabel* const countsLabel_;
};

}  // namespace qvr::station
