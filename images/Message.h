#pragma once

#include <string>

namespace qvr {

enum class MessageIcon { Error, Information };

// What the user is told in a modal message box.
struct Message {
  std::string text;
  std::string caption;
  MessageIcon icon;

  bool operator==(const Message&) const = default;
};

// Where messages go: the window shows message boxes, the command line prints.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Returns once the user has dismissed the message.
  virtual void ShowMessage(const Message& message) = 0;
};

}  // namespace qvr
