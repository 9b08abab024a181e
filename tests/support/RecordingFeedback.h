#pragma once

#include <vector>

#include "Feedback.h"

namespace qvr::test {

// Keeps every message and progress change, in order, for the test to check.
class RecordingFeedback : public Feedback {
 public:
  void ShowMessage(const Message& message) override { messages.push_back(message); }
  void SetProgressMax(int max) override { maxima.push_back(max); }
  void SetProgressPosition(int position) override { positions.push_back(position); }

  std::vector<Message> messages;
  std::vector<int> maxima;
  std::vector<int> positions;
};

}  // namespace qvr::test
