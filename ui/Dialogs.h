#pragma once

#include <optional>
#include <string>

#include "download/Feedback.h"

class QFileDialog;

namespace qvr {

// Everything the window asks of the user through a dialog of its own. The
// window goes through this seam so that tests can answer in its place.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Runs `dialog` modally: the chosen file name, or nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(QFileDialog& dialog) = 0;

  // A modal box with the message's text, caption and icon and one OK button.
  virtual void ShowMessage(const Message& message) = 0;

  // A modal box with no icon and one OK button.
  virtual void ShowPlainMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace qvr
