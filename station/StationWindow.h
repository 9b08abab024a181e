#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "station/BoardCounts.h"
#include "station/LoadedJob.h"
#include "station/Station.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace qvr::station {

class JobHeader;
class RecentResults;
class SlotTile;

inline constexpr char StationTitle[] = "QVR Station";

// The window of a bench that programs boards all day: the job's name and
// files, one tile a slot, the totals and the last ten boards. Start (F5) and
// Stop (F6) run every slot; while the station runs, nothing of the job can
// be changed.
class StationWindow : public QWidget {
  Q_OBJECT

 public:
  StationWindow();
  ~StationWindow() override;

  // Opens the job file; one that cannot be opened leaves the window without
  // a job, and the window says why. False then.
  bool OpenJob(const std::string& fileName);
  void StartStation();
  void StopStation();
  // Stops every slot and closes the window once all have ended, as a bench
  // PC's shutdown asks: the boards being programmed get their receipts.
  void StopAndClose();
  bool Running() const { return station_ && station_->Running(); }

  const std::vector<SlotTile*>& Tiles() const { return tiles_; }
  const BoardCounts& Total() const { return total_; }

  QPushButton* const startButton;
  QPushButton* const stopButton;
  QPushButton* const openButton;
  QPushButton* const changeButton;
  // What went wrong with the job, the log or the record, and what to do; what
  // the record took in as the station started.
  QLabel* const banner;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLayout* Header();
  QLayout* Buttons();
  void ShowJob();
  void PlaceTiles();
  void ChooseJob();
  void ChangeJob();
  void EditJob(const Job& job, const std::string& fileName);
  void SlotChanged(int slot, const SlotActivity& activity);
  void BoardDone(int slot, const run::Outcome& outcome);
  void ReceiptFailed(const QString& error);
  void Told(const run::Notice& notice);
  void StationStopped();
  void ShowCounts();
  void ShowTotal(double runningSeconds);
  void ShowState(const QString& state);
  void Say(const std::string& problem);
  void Inform(const std::string& news);
  void ConfirmClose();

  std::unique_ptr<LoadedJob> job_;
  std::unique_ptr<Station> station_;
  PortPlaces places_;  // of every station this window has had
  std::vector<SlotTile*> tiles_;
  BoardCounts total_;
  bool closeWhenStopped_ = false;
  JobHeader* const header_;
  QWidget* const tileArea_;
  QGridLayout* const tileGrid_;
  RecentResults* const recent_;
  QLabel* const totals_;
  QLabel* const state_;
  QTimer* const perHour_;
};

}  // namespace qvr::station
