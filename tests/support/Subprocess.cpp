/*
 * Runs a program with posix_spawnp, with stdin from /dev/null and stdout (and stderr unless
 * forwarded) going into pipes. Output only accumulates while the test calls WaitForOutput,
 * WaitForErrors, ReadLine or Wait. Each of these goes through CollectUntil and Collect, which poll
 * both pipes and append to out_.text and err_.text. Wait drains until both pipes close, then polls
 * waitpid through Reap, and kills a program still running at the deadline. Reap records the status
 * and sets pid_ to -1, so later calls return that status and Signal does nothing.
 */
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace qvr::test {

namespace {

using Clock = std::chrono::steady_clock;

// generic_category reads `error` as an errno value such as ENOENT.
[[noreturn]] void Throw(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Spawn attributes and file actions, freed however the start ends.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Pointers into `strings`, then a null: exec's argument and environment arrays,
// which posix_spawn reads and never writes.
std::vector<char*> NullTerminated(const std::vector<std::string>& strings) {
  // The pointers stay valid only while `strings` lives unchanged; the constructor builds these
  // arrays inside the spawn call itself.
  std::vector<char*> pointers;
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> Entries(const Environment& environment) {
  std::vector<std::string> entries;
  // {"HOME", "/root"} becomes "HOME=/root"; the map gives the entries in name order.
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

void CloseOpen(std::initializer_list<int> fds) {
  for (const int fd : fds) {
    // A -1 marks an end that was never opened or is already closed.
    if (fd >= 0) ::close(fd);
  }
}

// A program that ignores the request to stop gets this long before it is killed.
constexpr std::chrono::seconds StopGrace(5);

}  // namespace

Environment OwnEnvironment() {
  Environment environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Only the first '=' splits: "A=b=c" gives name "A" and value "b=c"; an entry without '=' is
    // dropped.
    const auto equals = text.find('=');
    if (equals != std::string_view::npos)
      environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

// argv.at(0) throws std::out_of_range on an empty argv before any pipe is opened.
Subprocess::Subprocess(const std::vector<std::string>& argv, const Launch& launch) : name_(argv.at(0)) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // O_CLOEXEC keeps the parent's ends out of the child; the dup2 actions give the child plain
  // copies on 1 and 2.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) Throw(errno, "pipe for " + name_);
  // With forwardErrors errPipe stays {-1, -1}, and the child inherits the test's stderr.
  if (!launch.forwardErrors && ::pipe2(errPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    CloseOpen({outPipe[0], outPipe[1]});
    Throw(error, "pipe for " + name_);
  }

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outPipe[1], STDOUT_FILENO);
  if (errPipe[1] >= 0) posix_spawn_file_actions_adddup2(&setup.actions, errPipe[1], STDERR_FILENO);
  if (!launch.directory.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, launch.directory.c_str());
  // The test runner may block or ignore signals that the program must see as a user's would.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask, and the default action for every signal.
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::vector<std::string> environment = Entries(launch.environment.value_or(OwnEnvironment()));
  const int error = ::posix_spawnp(&pid_, name_.c_str(), &setup.actions, &setup.attributes,
                                   NullTerminated(argv).data(), NullTerminated(environment).data());
  // The parent drops its copies of the write ends, so a read sees end of file once the child's
  // copies are gone.
  CloseOpen({outPipe[1], errPipe[1]});
  if (error != 0) {
    CloseOpen({outPipe[0], errPipe[0]});
    Throw(error, "posix_spawn " + name_);
  }
  // The read ends now belong to this object, which closes them in CloseOut, Collect or the
  // destructor.
  out_.fd = outPipe[0];
  err_.fd = errPipe[0];
}

void Subprocess::CloseOut() {
  CloseOpen({out_.fd});
  out_.fd = -1;
}

Subprocess::~Subprocess() {
  // pid_ is positive until the program is reaped.
  if (pid_ > 0) {
    Signal(SIGTERM);
    Wait(StopGrace);
  }
  CloseOpen({out_.fd, err_.fd});
}

// Never kill(-1, ...): that would reach every process we may signal.
void Subprocess::Signal(int signal) const {
  // The check keeps -1 and 0 away from kill, which would reach every allowed process or the whole
  // group.
  if (pid_ > 0) ::kill(pid_, signal);
}

bool Subprocess::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  return CollectUntil(
      [&] { return out_.text.find(text) != std::string::npos || err_.text.find(text) != std::string::npos; },
      timeout);
}

bool Subprocess::WaitForErrors(std::string_view text, std::size_t times, std::chrono::milliseconds timeout) {
  return CollectUntil([&] { return Occurrences(err_.text, text) >= times; }, timeout);
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // Searching again from at + 1 counts overlapping matches: "aa" stands in "aaaa" three times.
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Subprocess::ReadLine(std::chrono::milliseconds timeout) {
  std::size_t end = std::string::npos;
  // The search starts at lineStart_, so a line is returned only once; the predicate stores where
  // the line ends.
  if (!CollectUntil([&] { return (end = out_.text.find('\n', lineStart_)) != std::string::npos; }, timeout)) {
    throw std::runtime_error(name_ + " printed no line within " + std::to_string(timeout.count()) + " ms");
  }
  std::string line = out_.text.substr(lineStart_, end - lineStart_);
  // With "ab\ncd\n", the first call returns "ab" and moves lineStart_ to 3; the next returns "cd"
  // and moves it to 6.
  lineStart_ = end + 1;
  return line;
}

std::optional<int> Subprocess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return status_;
  const auto deadline = Clock::now() + timeout;
  auto left = timeout;
  // Collect returns false once both pipes are closed; ceil keeps a remaining 0.3 ms from rounding
  // down to 0, so the loop stops only when no time is left.
  while (left.count() > 0 && Collect(left)) {
    left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  }
  // Output closed: the program is ending; give it the time that is left.
  while (Clock::now() < deadline) {
    if (const auto status = Reap(false)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The blocking Reap leaves no zombie and stores 128 + SIGKILL in status_ for later calls.
  Signal(SIGKILL);
  Reap(true);
  return std::nullopt;
}

bool Subprocess::CollectUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Out of time, or both pipes closed before `done` held.
    if (left.count() <= 0 || !Collect(left)) return false;
  }
  return true;
}

bool Subprocess::Collect(std::chrono::milliseconds timeout) {
  // poll ignores an entry whose fd is -1, so a closed pipe never shows ready.
  std::array<pollfd, 2> entries{{{out_.fd, POLLIN, 0}, {err_.fd, POLLIN, 0}}};
  std::array<Pipe*, 2> pipes{&out_, &err_};
  if (out_.fd < 0 && err_.fd < 0) return false;
  // A timeout or a failed poll counts as still open; the caller checks the clock.
  if (::poll(entries.data(), entries.size(), static_cast<int>(timeout.count())) <= 0) return true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A hung-up pipe shows POLLHUP; the read then returns 0 and closes it.
    if (entries[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(pipes[i]->fd, buffer, sizeof buffer);
    if (count > 0) {
      pipes[i]->text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      ::close(pipes[i]->fd);
      pipes[i]->fd = -1;
    }
  }
  return out_.fd >= 0 || err_.fd >= 0;
}

std::optional<int> Subprocess::Reap(bool block) {
  if (pid_ < 0) return status_;
  int status = 0;
  pid_t done;
  do {
    // With WNOHANG, waitpid returns 0 while the program still runs; EINTR retries.
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return std::nullopt;
  pid_ = -1;
  // A program killed by signal 9 gives 137; exit(3) gives 3.
  status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return status_;
}

std::optional<std::string> RunTool(const std::vector<std::string>& argv, const Environment& environment,
                                   std::chrono::milliseconds timeout) {
  Subprocess tool(argv, {.environment = environment, .forwardErrors = true});
  // Comparing the optional with 0 treats both a timeout (nullopt) and a non-zero status as
  // failure.
  if (tool.Wait(timeout) != 0) return std::nullopt;
  return tool.Out();
}

}  // namespace qvr::test
