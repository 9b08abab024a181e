#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>

namespace qvr::test {

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const std::filesystem::path& directory)
    : name_(argv.at(0)) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) Throw(errno, "pipe for " + name_);
  out_.fd = outPipe[0];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(outPipe[1]);
    Throw(error, "pipe for " + name_);
  }
  err_.fd = errPipe[0];

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
  // The test runner may block or ignore signals that the program must see as a user's would.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int error = ::posix_spawn(&pid_, name_.c_str(), &setup.actions, &setup.attributes, args.data(), environ);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (error != 0) {
    ::close(out_.fd);
    ::close(err_.fd);
    Throw(error, "posix_spawn " + name_);
  }
}

Subprocess::~Subprocess() {
  if (pid_ > 0) {
    Signal(SIGKILL);
    Reap(true);
  }
  for (const int fd : {out_.fd, err_.fd}) {
    if (fd >= 0) ::close(fd);
  }
}

// Never kill(-1, ...): that would reach every process we may signal.
void Subprocess::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool Subprocess::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (out_.text.find(text) == std::string::npos && err_.text.find(text) == std::string::npos) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !Collect(left)) return false;
  }
  return true;
}

std::optional<int> Subprocess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return status_;
  const auto deadline = Clock::now() + timeout;
  auto left = timeout;
  while (left.count() > 0 && Collect(left)) {
    left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  }
  // Output closed: the program is ending; give it the time that is left.
  while (Clock::now() < deadline) {
    if (const auto status = Reap(false)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Signal(SIGKILL);
  Reap(true);
  return std::nullopt;
}

bool Subprocess::Collect(std::chrono::milliseconds timeout) {
  std::array<pollfd, 2> entries{{{out_.fd, POLLIN, 0}, {err_.fd, POLLIN, 0}}};
  std::array<Pipe*, 2> pipes{&out_, &err_};
  if (out_.fd < 0 && err_.fd < 0) return false;
  if (::poll(entries.data(), entries.size(), static_cast<int>(timeout.count())) <= 0) return true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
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
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return std::nullopt;
  pid_ = -1;
  status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return status_;
}

}  // namespace qvr::test
