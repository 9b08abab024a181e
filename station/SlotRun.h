#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "images/Images.h"
#include "job/Job.h"
#include "run/FileFacts.h"
#include "run/Lot.h"
#include "run/Notice.h"
#include "run/Outcome.h"
#include "run/Production.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"
#include "station/SlotActivity.h"
#include "station/SlotFeedback.h"

Q_DECLARE_METATYPE(qvr::run::Outcome)
Q_DECLARE_METATYPE(qvr::run::Notice)

namespace qvr::station {

// What the slots of a station share. Only the log and the lot are written
// while they run, and they are made for that.
struct SlotSetup {
  const Images& images;
  const run::FileFacts& file;
  run::ReceiptLog& receipts;
  const std::atomic<bool>& stop;
  const run::RecordSession* record = nullptr;  // the job's record, when it keeps one
  const run::Production& production;           // the operator, the lot, the alarm, the labels
  run::Lot* lot = nullptr;                     // when the line keeps one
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
// Where the job scans labels, each board waits for its label first. It
// ends once stopped, once the lot is complete, or after the job's failures
// in a row (its alarm). Everything it has to say goes to the window as
// queued signals: the window's thread never waits on a device.
class SlotRun : public QObject, private run::NoticeSink {
  Q_OBJECT

 public:
  SlotRun(const SlotSetup& setup, JobSlot slot, SlotPlace place);
  // Waits for the thread, which ends once the station's stop is set.
  ~SlotRun() override;

  void Start();
  // Once it has ended: the serial number its fixture holds for the board in it.
  const std::optional<run::HeldNumber>& Held() const { return held_; }
  // From the window's thread: the label scanned for the slot's next board,
  // claimed in the lot already.
  void GiveLabel(const std::string& label);

 Q_SIGNALS:
  void Changed(const qvr::station::SlotActivity& activity);
  void BoardDone(const qvr::run::Outcome& outcome);
  void ReceiptFailed(const QString& error);
  // What the run tells of the slot's boards, the record's word among it.
  void Told(const qvr::run::Notice& notice);
  // `alarmed`: the slot stopped for its failures in a row, until it is started again.
  void Ended(bool alarmed);

 private:
  void Run();
  void Tell(const run::Notice& notice) override;
  // The receipt names the adapter the board was programmed through.
  bool Record(run::Outcome outcome, run::BoardRecord* record, const ComPort& port);
  std::optional<std::string> AwaitLabel();
  void ReleaseLabel();
  bool Waits() const;

  const SlotSetup& setup_;
  const JobSlot slot_;
  const SlotPlace place_;
  SlotFeedback feedback_;
  std::optional<run::HeldNumber> held_;
  bool alarmed_ = false;  // on the slot's thread
  std::mutex labelMutex_;
  std::condition_variable labelGiven_;
  std::optional<std::string> label_;  // given and not yet taken
  std::unique_ptr<QThread> thread_;
};

}  // namespace qvr::station
