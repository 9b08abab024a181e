#pragma once

#include <optional>
#include <string>
#include <vector>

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

  // A modal box with the message's text, caption and icon and one OK button;
  // `detail`, when not empty, follows the text on a line of its own.
  virtual void ShowMessage(const Message& message, const std::string& detail) = 0;

  // A modal box with no icon and one OK button.
  virtual void ShowPlainMessage(const std::string& text, const std::string& caption) = 0;

  // A modal Yes/No question, No by default: true for Yes.
  virtual bool Ask(const std::string& question, const std::string& caption) = 0;

  // Which port the radio button `button` ("COM_2") should open: one of
  // `offered` or any name the user types; nothing when cancelled.
  virtual std::optional<std::string> ChoosePort(const std::string& button,
                                                const std::vector<std::string>& offered,
                                                const std::string& current) = 0;
};

}  // namespace qvr
