#pragma once

#include "Feedback.h"

namespace qvr::bench {

// A user who sees nothing: the figures measure the download alone.
class SilentFeedback : public Feedback {
 public:
  void ShowMessage(const Message&) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
};

}  // namespace qvr::bench
