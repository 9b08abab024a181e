#include "station/SlotRun.h"

#include "ports/PortInfo.h"
#include "run/BoardRun.h"
#include "run/FixtureRun.h"
#include "run/Interrupts.h"

namespace qvr::station {

SlotRun::SlotRun(const SlotSetup& setup, JobSlot slot, SlotPlace place)
    : setup_(setup),
      slot_(std::move(slot)),
      place_(place),
      feedback_([this](const SlotActivity& activity) { Q_EMIT Changed(activity); }) {}

SlotRun::~SlotRun() {
  if (thread_) thread_->wait();
}

void SlotRun::Start() {
  thread_.reset(QThread::create([this] { Run(); }));
  thread_->start();
}

// The port lives in this thread from opening to closing. Stop signals go
// to the window's thread, which stops the station.
void SlotRun::Run() {
  run::BlockInterruptsInThisThread();
  {
    ComPort port{WireLine};
    port.SetPort(slot_.port);
    const auto record =
        setup_.record ? setup_.record->ForPort(slot_.port, DescribeSerialPort(port.Address()), *this) : nullptr;
    Downloader downloader(port, record ? record->DownloadImages() : setup_.images, feedback_);
    downloader.SetInterruptFlag(&setup_.stop);
    run::FixtureRun fixture(
        {.downloader = downloader,
         .port = downloader.ComPort1,
         .name = slot_.port,
         .record = record.get(),
         .takeMessage = [this] { return feedback_.TakeMessage(); },
         .stop = setup_.stop,
         .receipts = &setup_.receipts,
         .notices = *this,
         .boardEnded = [this, boards = record.get(), &port](
                           run::Outcome outcome) { return Record(std::move(outcome), boards, port); }},
        {.lastBoard = place_.lastBoard,
         .boardIn = place_.boardIn,
         .between = run::BetweenBoards::AwaitRemoval});
    fixture.Serve();
  }
  feedback_.ShowState({.state = SlotState::Idle});
  Q_EMIT Ended();
}

// On the slot's thread: the tile's state follows at once, the window hears
// the rest on its own thread.
void SlotRun::Tell(const run::Notice& notice) {
  switch (notice.kind) {
    case run::NoticeKind::WaitingForRecord:
      feedback_.ShowState({.state = SlotState::WaitingForRecord});
      break;
    case run::NoticeKind::PortGone:
      feedback_.ShowState({.state = SlotState::PortGone, .reason = notice.reason});
      break;
    case run::NoticeKind::AwaitingRemoval:
      feedback_.ShowState({.state = SlotState::AwaitingRemoval});
      break;
    default:
      break;
  }
  Q_EMIT Told(notice);
}

// A board that cannot be recorded is not done: the station stops.
bool SlotRun::Record(run::Outcome outcome, run::BoardRecord* record, const ComPort& port) {
  std::string error;
  const bool kept = run::KeepBoard(outcome, {}, record, &setup_.receipts, setup_.file,
                                   DescribeSerialPort(port.Address()), error);
  Q_EMIT BoardDone(outcome);
  if (!kept) Q_EMIT ReceiptFailed(QString::fromStdString(error));
  return kept;
}

}  // namespace qvr::station
