#pragma once

#include <string>

#include "cli/Screen.h"
#include "run/Notice.h"

namespace qvr::cli {

// What a run tells, as qvr-program shows it: a line on standard output or
// standard error, and with --json a `message` event where it says more than
// the other events do.
class ScreenNotices : public run::NoticeSink {
 public:
  // `label` goes before each line that does not name its port itself ("COM2: "
  // when there are several ports); empty for the run as a whole.
  ScreenNotices(Screen& screen, std::string label) : screen_(screen), label_(std::move(label)) {}

  void Tell(const run::Notice& notice) override;

 private:
  Screen& screen_;
  const std::string label_;
};

}  // namespace qvr::cli
