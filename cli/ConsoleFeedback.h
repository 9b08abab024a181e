#pragma once

#include <chrono>
#include <istream>
#include <ostream>

#include "Feedback.h"

namespace qvr::cli {

// Messages as lines of text; progress as a bar redrawn in place on a
// terminal, or as a line every 10 % elsewhere.
class ConsoleFeedback : public Feedback {
 public:
  struct Settings {
    bool assumeReset = false;  // do not wait for Enter
    bool progressBar = false;  // `err` is a terminal
  };

  ConsoleFeedback(std::istream& in, std::ostream& out, std::ostream& err, Settings settings)
      : in_(in), out_(out), err_(err), settings_(settings) {}

  void ShowMessage(const Message& message) override;
  void AskToProceed(const Message& message) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;

 private:
  void EndProgressLine();
  void DrawProgress(int percent, double secondsLeft);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  Settings settings_;
  int max_ = 1;
  int shownPercent_ = -1;
  bool barOnScreen_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qvr::cli
