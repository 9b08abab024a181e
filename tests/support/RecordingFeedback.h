#pragma once

#include <vector>

#include "download/Feedback.h"

namespace qvr::test {

// Keeps every message and progress change, in order, for the test to check:
// as the window's bar sees them, a new maximum, then the positions.
class RecordingFeedback : public Feedback {
 public:
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void ShowProgress(const Progress& progress) override {
    if (maxima.empty() || progress.maximum != maxima.back()) {
      maxima.push_back(progress.maximum);
      if (progress.position == 0) return;
    }
    positions.push_back(progress.position);
  }

  std::vector<Message> messages;
  std::vector<int> maxima;
  std::vector<int> positions;
};

}  // namespace qvr::test
