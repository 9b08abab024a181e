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

struct PortChoice {
  std::string button;
  std::vector<std::string> offered;
  std::string current;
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

  void ShowMessage(const Message& message, const std::string& detail) override {
    messages.push_back(message);
    details.push_back(detail);
    if (onMessage) onMessage(message);
  }

  void ShowPlainMessage(const std::string& text, const std::string& caption) override {
    plainMessages.push_back({text, caption});
  }

  bool Ask(const std::string& question, const std::string& caption) override {
    questions.push_back({question, caption});
    if (answers.empty()) {
      ADD_FAILURE() << "asked unexpectedly: " << question;
      return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::optional<std::string> ChoosePort(const std::string& button, const std::vector<std::string>& offered,
                                        const std::string& current) override {
    portChoices.push_back({button, offered, current});
    if (portAnswers.empty()) {
      ADD_FAILURE() << "the port choice of " << button << " was opened unexpectedly";
      return std::nullopt;
    }
    const std::optional<std::string> answer = portAnswers.front();
    portAnswers.pop_front();
    return answer;
  }

  // What the user picks in the file dialog, one answer per run; nothing = Cancel.
  std::deque<std::optional<std::string>> fileAnswers;
  // Yes (true) or No to each question in turn.
  std::deque<bool> answers;
  // The port picked for a radio button, one answer per run; nothing = Cancel.
  std::deque<std::optional<std::string>> portAnswers;
  // Runs while a message box would be up.
  std::function<void(const Message&)> onMessage;

  int fileDialogRuns = 0;
  std::vector<Message> messages;
  std::vector<std::string> details;  // the line after each message; empty for none
  std::vector<PlainMessage> plainMessages;
  std::vector<PlainMessage> questions;
  std::vector<PortChoice> portChoices;
};

}  // namespace qvr::test
