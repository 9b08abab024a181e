#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

#include "images/Images.h"
#include "job/Job.h"
#include "run/FileFacts.h"
#include "run/Notice.h"
#include "run/Outcome.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"
#include "station/SlotActivity.h"
#include "station/SlotFeedback.h"

Q_DECLARE_METATYPE(qvr::run::Outcome)
Q_DECLARE_METATYPE(qvr::run::Notice)

namespace qvr::station {

// What the slots of a station share. Only the log is written while they run,
// and it is made for that.
struct SlotSetup {
  const Images& images;
  const run::FileFacts& file;
  run::ReceiptLog& receipts;
  const std::atomic<bool>& stop;
  const run::RecordSession* record = nullptr;  // the job's record, when it keeps one
};

// Where a slot takes up its round when the station starts again.
struct SlotPlace {
  int lastBoard = 0;                    // its boards are numbered on from this one
  bool boardIn = false;                 // the last board it programmed has not been taken out
  std::optional<run::HeldNumber> held;  // the serial number the board in the fixture keeps
};

// The places of the slots by port: a board stays in its fixture when the
// station's job is changed or opened again.
using PortPlaces = std::map<std::string, SlotPlace>;

// One slot of a station, on a thread of its own: it probes its port until a
// board answers, programs it, writes its receipt, and waits until the board
// is taken out (its probes go unanswered) before it probes for the next, so
// that no board is programmed twice. A port that goes away is waited for.
// Everything it has to say goes to the window as queued signals: the
// window's thread never waits on a device.
class SlotRun : public QObject, private run::NoticeSink {
  Q_OBJECT

 public:
  SlotRun(const SlotSetup& setup, JobSlot slot, SlotPlace place);
  // Waits for the thread, which ends once the station's stop is set.
  ~SlotRun() override;

  void Start();
  // Once it has ended: the serial number its fixture holds for the board in it.
  const std::optional<run::HeldNumber>& Held() const { return held_; }

 Q_SIGNALS:
  void Changed(const qvr::station::SlotActivity& activity);
  void BoardDone(const qvr::run::Outcome& outcome);
  void ReceiptFailed(const QString& error);
  // What the run tells of the slot's boards, the record's word among it.
  void Told(const qvr::run::Notice& notice);
  void Ended();

 private:
  void Run();
  void Tell(const run::Notice& notice) override;
  // The receipt names the adapter the board was programmed through.
  bool Record(run::Outcome outcome, run::BoardRecord* record, const ComPort& port);

  const SlotSetup& setup_;
  const JobSlot slot_;
  const SlotPlace place_;
  SlotFeedback feedback_;
  std::optional<run::HeldNumber> held_;
  std::unique_ptr<QThread> thread_;
};

}  // namespace qvr::station
