#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::test {

// A program of ours run as its own process, as a user or a script runs it:
// stdin from /dev/null, stdout and stderr collected through pipes. One that
// still runs when the object goes is killed.
class Subprocess {
 public:
  // Starts `argv` in `directory`; throws std::system_error naming the program.
  Subprocess(const std::vector<std::string>& argv, const std::filesystem::path& directory);
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  void Signal(int signal) const;

  // Collects output until `text` shows in stdout or stderr; false if it did
  // not within `timeout` or the program closed both first.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);

  // Collects the rest of the output and returns the exit status (128 + the
  // signal for a killed program); nullopt, after killing it, when the program
  // has not ended within `timeout`. Later calls return the same status.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  const std::string& Out() const { return out_.text; }
  const std::string& Err() const { return err_.text; }

 private:
  struct Pipe {
    int fd = -1;
    std::string text;
  };

  // Reads what is there, waiting up to `timeout` for more; false once both pipes are closed.
  bool Collect(std::chrono::milliseconds timeout);
  std::optional<int> Reap(bool block);

  std::string name_;
  pid_t pid_ = -1;
  std::optional<int> status_;  // once reaped
  Pipe out_;
  Pipe err_;
};

}  // namespace qvr::test
