#pragma once

#include <QFrame>
#include <optional>
#include <string>

#include "job/Job.h"
#include "run/Outcome.h"
#include "station/BoardCounts.h"
#include "station/SlotActivity.h"
#include "station/TileFit.h"
#include "station/VerdictLook.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qvr::station {

class SignIcon;

// What a tile takes from its job besides its slot.
struct TileOptions {
  std::string reject;  // where failed boards go; empty: the reject tray
  bool scan = false;   // each board's label is scanned into the tile before it starts
};

// One slot at a glance, readable from two metres: its name and port, a word,
// a sign and a colour for what it does or how its last board came out, and
// what to do next in large type; in small type the board, why it failed and
// the counts. Its type grows with it, and no word is ever cut. A verdict is
// shown as the board's only while that board may still be in the fixture:
// once the station stopped or the port went away, it is the previous
// board's, in small type and in the look of the slot's state. A screen
// reader reads the whole tile as its accessible name.
class SlotTile : public QFrame {
  Q_OBJECT

 public:
  SlotTile(const JobSlot& slot, QWidget* parent, TileOptions options = {});

  void ShowActivity(const SlotActivity& activity);
  void ShowBoard(const run::Outcome& outcome);
  void ShowCounts(double runningSeconds);
  // A scanned label that may not be given: the tile says why and waits for the next.
  void RefuseLabel(const std::string& why);

  const BoardCounts& Counts() const { return counts_; }
  const std::optional<run::Outcome>& Last() const { return last_; }
  SlotState State() const { return activity_.state; }
  // The last board's verdict is shown as the previous board's.
  bool ShowsPrevious() const { return previous_; }
  // What a screen reader hears.
  QString Spoken() const;
  // Where a barcode scanner types the board's label, and the button that
  // starts a slot stopped by its alarm.
  QLineEdit* LabelEdit() const { return label_; }
  QPushButton* StartButton() const { return start_; }
  Sign ShownSign() const;

 Q_SIGNALS:
  void LabelScanned(const QString& label);
  void StartAsked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool ShowsVerdict() const;
  void Show();
  void ShowLook(const VerdictLook& look, const std::string& word);
  std::string Instruction() const;
  void Arrange();
  void FitType(const QSize& area);
  int PlaceTitle(const QRect& area);
  int PlaceSmall(QLabel& label, const QRect& within, int top);
  void FitInstruction();
  void UpdateSpoken();

  const JobSlot slot_;
  const TileOptions options_;
  TileSizing sizing_;
  TileType type_;
  QSize fittedFor_;
  SlotActivity activity_;
  std::optional<run::Outcome> last_;
  bool previous_ = false;
  std::string refusal_;
  BoardCounts counts_;
  QLabel* const name_;
  QLabel* const port_;
  SignIcon* const sign_;
  QLabel* const word_;
  QLabel* const result_;
  QLabel* const instruction_;
  QProgressBar* const progress_;
  QLineEdit* const label_;
  QLabel* const note_;
  QLabel* const detail_;
  QPushButton* const start_;
  QLabel* const countsLabel_;
};

}  // namespace qvr::station
