#pragma once

#include <string>

namespace qvr {

enum class MessageIcon { Error, Information };

// The steps of a download, in the order the device goes through them.
enum class Phase { Probe, Sync, Kernel, Erase, Records, EndRecord };

struct Message {
  std::string text;
  std::string caption;
  MessageIcon icon;

  bool operator==(const Message&) const = default;
};

// How the core reaches the user: modal messages and the progress indicator.
// The window shows message boxes and a progress bar; the command line prints.
class Feedback {
 public:
  virtual ~Feedback() = default;

  // Returns once the user has dismissed the message.
  virtual void ShowMessage(const Message& message) = 0;

  // A message the user must act on (reset the device) before the action goes on.
  virtual void AskToProceed(const Message& message) { ShowMessage(message); }

  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgressPosition(int position) = 0;

  // Called every few tens of milliseconds while the core waits for the
  // device, so that a window can repaint.
  virtual void Waiting() {}

  // The download enters `phase`, which has `steps` steps (kernel bytes, data
  // records) or none. A window follows the progress bar instead.
  virtual void PhaseStarted([[maybe_unused]] Phase phase, [[maybe_unused]] int steps) {}
  // `done` steps of the current phase are over.
  virtual void StepDone([[maybe_unused]] int done) {}
};

}  // namespace qvr
