#include "station/Station.h"

#include "run/JobRecord.h"

namespace qvr::station {

Station::Station(const LoadedJob& job, const PortPlaces& places) : job_(job) {
  for (const JobSlot& slot : job.job.slots) {
    const auto place = places.find(slot.port);
    places_.push_back(place == places.end() ? SlotPlace{} : place->second);
  }
}

Station::~Station() {
  stop_ = true;
  runs_.clear();
}

bool Station::Start(std::string& error) {
  if (Running()) return true;
  receipts_ = run::ReceiptLog::Open(job_.job.log, error);
  stop_ = false;
  if (!receipts_ || !OpenRecord(error)) return false;
  setup_ = std::make_unique<SlotSetup>(SlotSetup{.images = job_.images,
                                                 .file = job_.facts,
                                                 .receipts = *receipts_,
                                                 .stop = stop_,
                                                 .record = record_.get()});
  for (std::size_t slot = 0; slot < job_.job.slots.size(); ++slot) {
    runs_.push_back(std::make_unique<SlotRun>(*setup_, job_.job.slots[slot], places_[slot]));
    Connect(*runs_.back(), static_cast<int>(slot));
  }
  running_ = static_cast<int>(runs_.size());
  clock_.start();
  for (const auto& run : runs_) run->Start();
  return true;
}

void Station::Stop() { stop_ = true; }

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
  connect(&slotRun, &SlotRun::Ended, this, &Station::SlotEnded, Qt::QueuedConnection);
}

// Every signal a slot sent before it ended has been delivered by now.
void Station::SlotEnded() {
  if (--running_ > 0) return;
  // A board interrupted or failed in its fixture gets its number again when the station starts again.
  for (std::size_t slot = 0; slot < runs_.size(); ++slot) places_[slot].held = runs_[slot]->Held();
  secondsBefore_ = RunningSeconds();
  runs_.clear();
  setup_.reset();
  record_.reset();
  receipts_.reset();
  Q_EMIT Stopped();
}

}  // namespace qvr::station
