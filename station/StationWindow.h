#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/AlarmSound.h"
#include "station/BoardCounts.h"
#include "station/LoadedJob.h"
#include "station/Station.h"

class QLabel;
class QPushButton;
class QTimer;

namespace qvr::station {

class JobHeader;
class RecentResults;
class SlotTile;
class TileGrid;

inline constexpr char StationTitle[] = "QVR Station";

// The window of a bench that programs boards all day: the job's name and
// files, one tile a slot, all in sight at once, the totals and the last ten
// boards. Start (F5) asks who runs the line and runs every slot; Stop (F6)
// stops them, and then the whole window says so. While the station runs,
// nothing of the job can be changed; a locked job asks the line engineer's
// PIN before it is changed or another is opened. F11 fills the screen.
class StationWindow : public QWidget {
  Q_OBJECT

 public:
  StationWindow();
  ~StationWindow() override;

  // Opens the job file; one that cannot be opened leaves the window without
  // a job, and the window says why. False then.
  bool OpenJob(const std::string& fileName);
  // Start: asks who runs the line first, then starts every slot; while the
  // station runs, starts again the slots stopped by their alarm.
  void AskToStart();
  // Starts every slot at once, run by the operator set last.
  void StartStation();
  void StopStation();
  // Stops every slot and closes the window once all have ended, as a bench
  // PC's shutdown asks: the boards being programmed get their receipts.
  void StopAndClose();
  bool Running() const { return station_ && station_->Running(); }
  // Who runs the line: asked by Start, or given by the command line.
  void SetOperator(const std::string& name) { operator_ = name; }
  const std::string& Operator() const { return operator_; }

  const std::vector<SlotTile*>& Tiles() const { return tiles_; }
  const BoardCounts& Total() const { return total_; }
  const AlarmSound& Sound() const { return sound_; }
  // The rows and columns the tiles stand in.
  JobLayout TileShape() const;

  QPushButton* const startButton;
  QPushButton* const stopButton;
  QPushButton* const openButton;
  QPushButton* const changeButton;
  // What went wrong with the job, the log or the record, and what to do; what
  // the record took in as the station started; a lot complete.
  QLabel* const banner;
  // "Running", or in large type on the look of a stopped tile: stopped.
  QLabel* const state;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLayout* Header();
  QLayout* Buttons();
  void ShowJob();
  void PlaceTiles();
  void ShowRecent();
  void WithPin(const std::function<void()>& then);
  void ChooseJob();
  void ChangeJob();
  void EditJob(const Job& job, const std::string& fileName);
  void ToggleFullScreen();
  void SlotChanged(int slot, const SlotActivity& activity);
  void LabelScanned(int slot, const QString& label);
  void FocusNextLabel();
  void BoardDone(int slot, const run::Outcome& outcome);
  void ReceiptFailed(const QString& error);
  void Told(const run::Notice& notice);
  void StationStopped();
  void ShowCounts();
  void ShowTotal(double runningSeconds);
  void ShowLine();
  void ShowState();
  void Say(const std::string& problem);
  void Inform(const std::string& news);
  void ConfirmClose();

  std::unique_ptr<LoadedJob> job_;
  std::unique_ptr<Station> station_;
  PortPlaces places_;  // of every station this window has had
  std::vector<SlotTile*> tiles_;
  BoardCounts total_;
  std::string operator_;
  AlarmSound sound_;
  bool closeWhenStopped_ = false;
  bool stopping_ = false;
  JobHeader* const header_;
  TileGrid* const grid_;
  RecentResults* const recent_;
  QLabel* const totals_;
  QTimer* const perHour_;
};

}  // namespace qvr::station
