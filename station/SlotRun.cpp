#include "station/SlotRun.h"

#include "ports/PortInfo.h"
#include "run/BoardRun.h"
#include "run/FixtureRun.h"
#include "run/Interrupts.h"

namespace qvr::station {

namespace {

// How often a slot waiting for a label looks whether it is to end instead.
constexpr auto LabelLook = std::chrono::milliseconds(100);

}  // namespace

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

void SlotRun::GiveLabel(const std::string& label) {
  {
    const std::lock_guard lock(labelMutex_);
    label_ = label;
  }
  labelGiven_.notify_one();
}

// The port lives in this thread from opening to closing. Stop signals go
// to the window's thread, which stops the station.
void SlotRun::Run() {
  run::BlockInterruptsInThisThread();
  {
    ComPort port{WireLine};
    port.SetPort(slot_.port);
    const auto record = setup_.record ? setup_.record->ForPort(slot_.port, DescribeSerialPort(port.Address()),
                                                               *this, place_.held)
                                      : nullptr;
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
         .boardEnded = [this, boards = record.get(),
                        &port](run::Outcome outcome) { return Record(std::move(outcome), boards, port); },
         .slot = slot_.name,
         .lot = setup_.lot,
         .alarmAfter = setup_.production.alarmAfter,
         .awaitLabel = setup_.production.scan ? std::function([this] { return AwaitLabel(); }) : nullptr},
        {.lastBoard = place_.lastBoard,
         .boardIn = place_.boardIn,
         .between = run::BetweenBoards::AwaitRemoval});
    fixture.Serve();
    if (record) held_ = record->Held();
  }
  ReleaseLabel();
  if (!alarmed_) feedback_.ShowState({.state = SlotState::Idle});
  Q_EMIT Ended(alarmed_);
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
    case run::NoticeKind::AwaitingLabel:
      feedback_.ShowState({.state = SlotState::AwaitingLabel});
      break;
    case run::NoticeKind::FixtureAlarm:
      alarmed_ = true;
      feedback_.ShowState({.state = SlotState::Alarm, .reason = notice.reason});
      break;
    default:
      break;
  }
  Q_EMIT Told(notice);
}

// A board that cannot be recorded is not done: the station stops.
bool SlotRun::Record(run::Outcome outcome, run::BoardRecord* record, const ComPort& port) {
  std::string error;
  const run::BoardTags tags{
      .operatorName = setup_.production.operatorName, .lot = setup_.production.lot, .slot = slot_.name};
  const bool kept = run::KeepBoard(outcome, tags, record, &setup_.receipts, setup_.file,
                                   DescribeSerialPort(port.Address()), error);
  Q_EMIT BoardDone(outcome);
  if (!kept) Q_EMIT ReceiptFailed(QString::fromStdString(error));
  return kept;
}

// Nothing once the slot is to end: stopped, a receipt lost, the lot complete.
std::optional<std::string> SlotRun::AwaitLabel() {
  std::unique_lock lock(labelMutex_);
  while (!label_) {
    if (!Waits()) return std::nullopt;
    labelGiven_.wait_for(lock, LabelLook);
  }
  return std::exchange(label_, std::nullopt);
}

// A label given as the slot ended goes back to the lot.
void SlotRun::ReleaseLabel() {
  const std::lock_guard lock(labelMutex_);
  if (label_ && setup_.lot) setup_.lot->Release(*label_);
  label_.reset();
}

bool SlotRun::Waits() const {
  return !setup_.stop && !setup_.receipts.Failed() && !(setup_.lot && setup_.lot->Complete());
}

}  // namespace qvr::station
