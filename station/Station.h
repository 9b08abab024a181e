#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "run/Lot.h"
#include "run/Notice.h"
#include "run/Production.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"
#include "station/LoadedJob.h"
#include "station/SlotRun.h"

namespace qvr::station {

// A job at work: one SlotRun a slot while it runs, sharing the job's images,
// its log, its record and its lot. Start and Stop are the window's buttons;
// what the slots have to say comes out as signals with the slot's index, on
// the window's thread. A slot stopped by its alarm waits, the station
// running, until it is started again (Resume).
class Station : public QObject, private run::NoticeSink {
  Q_OBJECT

 public:
  // `job` must outlive the station; `places` are where the slots on those
  // ports were before.
  Station(const LoadedJob& job, const PortPlaces& places);
  // Stops every slot and waits for it.
  ~Station() override;

  // Opens the log, counts the job's lot from it and opens the job's record,
  // and starts every slot, their boards run by `operatorName`; false, with
  // `error` saying why and what to do, when the log cannot be opened, the
  // lot is complete already, or the record lets no board start (no serial
  // number can be had).
  bool Start(const std::string& operatorName, std::string& error);
  // Every slot ends at its next byte; Stopped follows once all have.
  void Stop();
  bool Running() const { return setup_ != nullptr; }
  // A slot stopped by its alarm starts again; every such slot with ResumeAlarmed.
  void Resume(int slot);
  void ResumeAlarmed();
  bool AlarmStopped() const;
  // The label scanned for `slot`'s next board; why it is refused, if it is.
  std::optional<std::string> GiveLabel(int slot, const std::string& label);
  // The job's lot as last counted; null when the job has none.
  const run::Lot* Lot() const { return lot_.get(); }
  // How long the station has run, every start counted.
  double RunningSeconds() const;
  PortPlaces Places() const;

 Q_SIGNALS:
  void SlotChanged(int slot, const qvr::station::SlotActivity& activity);
  void BoardDone(int slot, const qvr::run::Outcome& outcome);
  void ReceiptFailed(const QString& error);
  // What the run tells: of the whole station as it starts (its port empty),
  // or of one slot's boards. Always after Start has returned.
  void Told(const qvr::run::Notice& notice);
  void Stopped();

 private:
  bool OpenLot(std::string& error);
  bool OpenRecord(std::string& error);
  void Tell(const run::Notice& notice) override;
  void Launch(std::size_t slot);
  void Connect(SlotRun& slotRun, int slot);
  void SlotEnded(int slot, bool alarmed);
  bool Done() const;
  void Finish();

  const LoadedJob& job_;
  run::Production production_;
  std::unique_ptr<run::ReceiptLog> receipts_;
  std::unique_ptr<run::Lot> lot_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<run::RecordSession> record_;
  std::unique_ptr<SlotSetup> setup_;
  std::vector<std::unique_ptr<SlotRun>> runs_;  // a slot's run, which may have ended
  std::vector<bool> alarmStopped_;              // a slot stopped by its alarm
  // Where each slot is in its round, for when the station starts again.
  std::vector<SlotPlace> places_;
  int running_ = 0;
  QElapsedTimer clock_;
  double secondsBefore_ = 0;
};

}  // namespace qvr::station
