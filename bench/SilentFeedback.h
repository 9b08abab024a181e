#pragma once

#include "download/Feedback.h"

namespace qvr::bench {

// A user who sees nothing: the figures measure the download alone.
class SilentFeedback : public Feedback {
 public:
  void ShowMessage(const Message&) override {}
};

}  // namespace qvr::bench
