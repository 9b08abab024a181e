#pragma once

#include "images/Message.h"

namespace qvr {

// The steps of a download, in the order the device goes through them.
enum class Phase { Probe, Sync, Kernel, Erase, Records, EndRecord };

// How far a transfer is. The window's bar shows `position` of `maximum`:
// kernel bytes, then the program image's bytes, blank blocks included; it
// goes back to 0 when the transfer ends. A front that counts the phase's
// steps shows `steps` done: kernel bytes sent, records acknowledged.
struct Progress {
  int position = 0;
  int maximum = 0;
  int steps = 0;
};

// How a download reaches the user: messages, the phases as they start, and
// progress. The window shows message boxes and its bar; the command line
// prints lines, live lines or JSON.
class Feedback : public MessageSink {
 public:
  // A message the user must act on (reset the device) before the action goes on.
  virtual void AskToProceed(const Message& message) { ShowMessage(message); }

  // The download enters `phase`, which has `steps` steps (kernel bytes, data
  // records) or none.
  virtual void PhaseStarted([[maybe_unused]] Phase phase, [[maybe_unused]] int steps) {}

  virtual void ShowProgress([[maybe_unused]] const Progress& progress) {}

  // Called every few tens of milliseconds while the download waits for the
  // device, so that a window can repaint.
  virtual void Waiting() {}
};

}  // namespace qvr
