#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "download/Feedback.h"
#include "station/SlotActivity.h"

namespace qvr::station {

// How a slot's downloads reach its tile, on the slot's own thread: a new
// state or phase at once, progress at most once a second, so that sixteen
// slots cost the window next to nothing. The message that ends a download is
// kept for the slot's outcome.
class SlotFeedback : public Feedback {
 public:
  using Show = std::function<void(const SlotActivity&)>;

  explicit SlotFeedback(Show show) : show_(std::move(show)) {}

  void ShowMessage(const Message& message) override { message_ = message; }
  // A station asks for no reset: it probes until a board answers.
  void AskToProceed(const Message&) override {}
  void PhaseStarted(Phase phase, int steps) override;
  void ShowProgress(const Progress& progress) override;
  void Waiting() override;

  // What the slot does between downloads: waiting for the board to be
  // taken out, for its port to come back.
  void ShowState(const SlotActivity& activity);

  // The message that ended the last download, if one did; taking it clears it.
  std::optional<Message> TakeMessage() { return std::exchange(message_, std::nullopt); }

 private:
  using Clock = std::chrono::steady_clock;

  void Send(bool now);

  Show show_;
  std::optional<Message> message_;
  SlotActivity activity_;
  std::optional<SlotActivity> shown_;
  int steps_ = 0;
  int done_ = 0;
  Clock::time_point phaseStart_;
  Clock::time_point shownAt_;
};

}  // namespace qvr::station
