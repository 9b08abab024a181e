#include "station/Station.h"

#include <QTimer>
#include <algorithm>

#include "run/JobRecord.h"

namespace qvr::station {

Station::Station(const LoadedJob& job, const PortPlaces& places)
    : job_(job), production_(run::ProductionOf(job.job, "")) {
  for (const JobSlot& slot : job.job.slots) {
    const auto place = places.find(slot.port);
    places_.push_back(place == places.end() ? SlotPlace{} : place->second);
  }
  // Counted before the station starts, for the window to show; a log that
  // cannot be read is said when it does.
  std::string ignored;
  lot_ = run::OpenLot(production_, job.job.log, ignored);
}

Station::~Station() {
  stop_ = true;
  runs_.clear();
}

bool Station::Start(const std::string& operatorName, std::string& error) {
  if (Running()) return true;
  production_ = run::ProductionOf(job_.job, operatorName);
  receipts_ = run::ReceiptLog::Open(job_.job.log, error);
  stop_ = false;
  if (!receipts_ || !OpenLot(error) || !OpenRecord(error)) return false;
  setup_ = std::make_unique<SlotSetup>(SlotSetup{.images = job_.images,
                                                 .file = job_.facts,
                                                 .receipts = *receipts_,
                                                 .stop = stop_,
                                                 .record = record_.get(),
                                                 .production = production_,
                                                 .lot = lot_.get()});
  runs_.resize(job_.job.slots.size());
  alarmStopped_.assign(job_.job.slots.size(), false);
  clock_.start();
  for (std::size_t slot = 0; slot < runs_.size(); ++slot) Launch(slot);
  return true;
}

void Station::Stop() {
  stop_ = true;
  // Slots stopped by their alarm have ended already.
  if (Running() && running_ == 0)
    QTimer::singleShot(0, this, [this] {
      if (Running()) Finish();
    });
}

void Station::Resume(int slot) {
  const auto index = static_cast<std::size_t>(slot);
  if (!Running() || stop_ || !alarmStopped_.at(index)) return;
  alarmStopped_[index] = false;
  Launch(index);
}

void Station::ResumeAlarmed() {
  for (std::size_t slot = 0; slot < alarmStopped_.size(); ++slot) Resume(static_cast<int>(slot));
}

bool Station::AlarmStopped() const {
  return std::find(alarmStopped_.begin(), alarmStopped_.end(), true) != alarmStopped_.end();
}

std::optional<std::string> Station::GiveLabel(int slot, const std::string& label) {
  const auto index = static_cast<std::size_t>(slot);
  if (!Running() || !lot_ || !runs_.at(index)) return std::nullopt;
  const run::LabelClaim claim = lot_->Claim(label);
  if (claim != run::LabelClaim::Free) return run::RefusedLabelText(label, *lot_, claim);
  runs_[index]->GiveLabel(label);
  return std::nullopt;
}

// Counted anew from the log at each start: another run may have added to it.
bool Station::OpenLot(std::string& error) {
  lot_ = run::OpenLot(production_, job_.job.log, error);
  if (!lot_) return error.empty();
  if (!lot_->Complete()) return true;
  error =
      run::LotText(*lot_) + ": the lot is complete; change the job's lot or quantity to program more boards";
  return false;
}

// As qvr-program --repeat keeps it, and refused as qvr-program refuses it.
bool Station::OpenRecord(std::string& error) {
  record_.reset();
  if (job_.job.record.empty()) return true;
  auto settings = run::JobRecordSettings(job_.job, job_.file, error);
  if (!settings) return false;
  settings->waitForNumber = true;
  std::optional<run::Refusal> refusal;
  record_ = run::OpenRecord(*settings, job_.facts, job_.program, job_.images, *this, stop_, refusal);
  if (!refusal) return true;
  error = refusal->message.text + ": " + refusal->detail;
  return false;
}

// On the window's thread as the station starts, on a slot's thread after:
// either way the window hears it once Start has returned.
void Station::Tell(const run::Notice& notice) {
  QMetaObject::invokeMethod(
      this, [this, notice] { Q_EMIT Told(notice); }, Qt::QueuedConnection);
}

double Station::RunningSeconds() const {
  return secondsBefore_ + (Running() ? static_cast<double>(clock_.elapsed()) / 1000 : 0);
}

PortPlaces Station::Places() const {
  PortPlaces places;
  for (std::size_t slot = 0; slot < places_.size(); ++slot) places[job_.job.slots[slot].port] = places_[slot];
  return places;
}

void Station::Launch(std::size_t slot) {
  runs_[slot] = std::make_unique<SlotRun>(*setup_, job_.job.slots[slot], places_[slot]);
  Connect(*runs_[slot], static_cast<int>(slot));
  ++running_;
  runs_[slot]->Start();
}

// Queued: the slots emit on their own threads.
void Station::Connect(SlotRun& slotRun, int slot) {
  SlotPlace& place = places_.at(static_cast<std::size_t>(slot));
  connect(
      &slotRun, &SlotRun::Changed, this,
      [this, slot, &place](const SlotActivity& activity) {
        // The board it programmed has been taken out.
        if (activity.state == SlotState::WaitingForBoard || activity.state == SlotState::WaitingForRecord)
          place.boardIn = false;
        Q_EMIT SlotChanged(slot, activity);
      },
      Qt::QueuedConnection);
  connect(
      &slotRun, &SlotRun::BoardDone, this,
      [this, slot, &place](const run::Outcome& outcome) {
        // A board that got no serial number was never started.
        place = {.lastBoard = outcome.board,
                 .boardIn = outcome.result && outcome.result != ProgramResult::Interrupted};
        Q_EMIT BoardDone(slot, outcome);
      },
      Qt::QueuedConnection);
  connect(&slotRun, &SlotRun::ReceiptFailed, this, &Station::ReceiptFailed, Qt::QueuedConnection);
  connect(&slotRun, &SlotRun::Told, this, &Station::Told, Qt::QueuedConnection);
  connect(
      &slotRun, &SlotRun::Ended, this, [this, slot](bool alarmed) { SlotEnded(slot, alarmed); },
      Qt::QueuedConnection);
}

// Every signal a slot sent before it ended has been delivered by now.
void Station::SlotEnded(int slot, bool alarmed) {
  --running_;
  // A board interrupted or failed in its fixture gets its number again when the slot starts again.
  places_.at(static_cast<std::size_t>(slot)).held = runs_.at(static_cast<std::size_t>(slot))->Held();
  if (alarmed && !stop_) alarmStopped_.at(static_cast<std::size_t>(slot)) = true;
  if (running_ == 0 && Done()) Finish();
}

// Slots held by their alarm keep the station running, unless nothing is
// left for them: the station stopped, a receipt lost, the lot complete.
bool Station::Done() const {
  return stop_ || !AlarmStopped() || receipts_->Failed() || (lot_ && lot_->Complete());
}

void Station::Finish() {
  secondsBefore_ = RunningSeconds();
  runs_.clear();
  alarmStopped_.clear();
  setup_.reset();
  record_.reset();
  receipts_.reset();
  Q_EMIT Stopped();
}

}  // namespace qvr::station
