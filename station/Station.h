#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "run/Notice.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"
#include "station/LoadedJob.h"
#include "station/SlotRun.h"

namespace qvr::station {

// A job at work: one SlotRun a slot while it runs, sharing the job's images,
// its log and its record. Start and Stop are the window's buttons; what the
// slots have to say comes out as signals with the slot's index, on the
// window's thread.
class Station : public QObject, private run::NoticeSink {
  Q_OBJECT

 public:
  // `job` must outlive the station; `places` are where the slots on those
  // ports were before.
  Station(const LoadedJob& job, const PortPlaces& places);
  // Stops every slot and waits for it.
  ~Station() override;

  // Opens the log and the job's record, and starts every slot; false, with
  // `error` saying why and what to do, when the log cannot be opened or the
  // record lets no board start (no serial number can be had).
  bool Start(std::string& error);
  // Every slot ends at its next byte; Stopped follows once all have.
  void Stop();
  bool Running() const { return !runs_.empty(); }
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
  bool OpenRecord(std::string& error);
  void Tell(const run::Notice& notice) override;
  void Connect(SlotRun& slotRun, int slot);
  void SlotEnded();

  const LoadedJob& job_;
  std::unique_ptr<run::ReceiptLog> receipts_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<run::RecordSession> record_;
  std::unique_ptr<SlotSetup> setup_;
  std::vector<std::unique_ptr<SlotRun>> runs_;
  // Where each slot is in its round, for when the station starts again.
  std::vector<SlotPlace> places_;
  int running_ = 0;
  QElapsedTimer clock_;
  double secondsBefore_ = 0;
};

}  // namespace qvr::station
