#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Dialogs.h"

namespace qvr::test {

struct PlainMessage {
  std::string text;
  std::string caption;

  bool operator==(const PlainMessage&) const = default;
};

// Answers the window's dialogs as a test scripted them, and keeps what was shown.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<std::string> ChooseFile(QFileDialog&) override {
    ++fileDialogRuns;
    if (fileAnswers.empty()) {
      ADD_FAILURE() << "the file dialog was opened unexpectedly";
      return std::nullopt;
    }
    const std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }

  void ShowMessage(const Message& message) override {
    messages.push_back(message);
    if (onMessage) onMessage(message);
  }

  void ShowPlainMessage(const std::string& text, const std::string& caption) override {
    plainMessages.push_back({text, caption});
  }

  // What the user picks in the file dialog, one answer per run; nothing = Cancel.
  std::deque<std::optional<std::string>> fileAnswers;
  // Runs while a message box would be up.
  std::function<void(const Message&)> onMessage;

  int fileDialogRuns = 0;
  std::vector<Message> messages;
  std::vector<PlainMessage> plainMessages;
};

}  // namespace qvr::test
