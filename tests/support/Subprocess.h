#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::test {

// Environment variables by name.
using Environment = std::map<std::string, std::string>;

// The test's own environment.
Environment OwnEnvironment();

// How a program is started: in the test's own directory and environment
// unless given others.
struct Launch {
  std::filesystem::path directory;
  std::optional<Environment> environment;
  // Its stderr goes to the test's own output instead of into Err().
  bool forwardErrors = false;
};

// A program run as its own process, as a user or a script runs it: found on
// PATH unless named by a path, stdin from /dev/null, stdout (and stderr unless
// forwarded) collected through pipes. One that still runs when the object
// goes is asked to stop (SIGTERM) and killed if it has not within seconds.
class Subprocess {
 public:
  // Starts `argv`; throws std::system_error naming the program.
  Subprocess(const std::vector<std::string>& argv, const Launch& launch);
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;

  // Collects output until `text` shows in stdout or stderr; false if it did
  // not within `timeout` or the program closed both first.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
  // Collects output until `text` has shown `times` times in stderr.
  bool WaitForErrors(std::string_view text, std::size_t times, std::chrono::milliseconds timeout);

  // The next line of stdout, without its end; throws std::runtime_error when
  // none comes within `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout);

  // Collects the rest of the output and returns the exit status (128 + the
  // signal for a killed program); nullopt, after killing it, when the program
  // has not ended within `timeout`. Later calls return the same status.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // Closes the reading end of its standard output, as `| head` does once it
  // has read enough: the program's next write to it fails.
  void CloseOut();

  const std::string& Out() const { return out_.text; }
  const std::string& Err() const { return err_.text; }

 private:
  struct Pipe {
    int fd = -1;
    std::string text;
  };

  // Collects output until `done` holds; false if it did not within `timeout`
  // or both pipes closed first.
  bool CollectUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Reads what is there, waiting up to `timeout` for more; false once both pipes are closed.
  bool Collect(std::chrono::milliseconds timeout);
  std::optional<int> Reap(bool block);

  std::string name_;
  pid_t pid_ = -1;
  std::optional<int> status_;  // once reaped
  Pipe out_;
  Pipe err_;
  std::size_t lineStart_ = 0;  // in out_.text, past the lines ReadLine returned
};

// Runs `argv` to its end, its errors on the test's own output; its standard
// output, or nothing when it failed or did not end within `timeout`.
std::optional<std::string> RunTool(const std::vector<std::string>& argv, const Environment& environment,
                                   std::chrono::milliseconds timeout);

// How many times `part` stands in `text`, overlapping ones counted.
std::size_t Occurrences(std::string_view text, std::string_view part);

}  // namespace qvr::test
