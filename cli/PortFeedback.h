#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/Screen.h"
#include "download/Feedback.h"

namespace qvr::cli {

// What one port's download shows while it works: each phase as it starts, a
// live line with bar, count, percent and time left on a terminal, progress
// objects with --json. The message that ends a download is kept for the
// caller, which prints it with what helps.
class PortFeedback : public Feedback {
 public:
  // `label` goes before each line ("COM2: " when there are several ports).
  // On a terminal, each finished phase's line stays when `keepPhaseLines`.
  PortFeedback(Screen& screen, std::string port, int slot, std::string label, bool keepPhaseLines);

  void ShowMessage(const Message& message) override { message_ = message; }
  // The reset prompt is asked once for all ports before the downloads start.
  void AskToProceed(const Message&) override {}
  void Waiting() override;
  void PhaseStarted(Phase phase, int steps) override;
  void ShowProgress(const Progress& progress) override;

  // The message that ended the last download, if one did; taking it clears it.
  std::optional<Message> TakeMessage() { return std::exchange(message_, std::nullopt); }
  // The live line ends; it stays on a terminal when phases keep their lines.
  void EndLine();
  const std::string& Label() const { return label_; }

 private:
  using Clock = std::chrono::steady_clock;

  void DrawLive();
  std::string StepsText(double elapsed) const;

  Screen& screen_;
  const std::string port_;
  const int slot_;
  const std::string label_;
  const bool keepPhaseLines_;
  std::optional<Message> message_;
  std::optional<Phase> phase_;
  int steps_ = 0;
  int done_ = 0;
  int jsonTenth_ = -1;
  long shownSeconds_ = -1;
  Clock::time_point phaseStart_;
  Clock::time_point drawnAt_;
};

}  // namespace qvr::cli
