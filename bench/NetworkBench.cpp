#include "NetworkBench.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

#include "DeviceSimulator.h"
#include "Downloader.h"
#include "LineTiming.h"
#include "ProgramRecords.h"
#include "Ser2net.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Runs = 3;
// Probe, sync, the two length bytes and every kernel byte are each answered;
// then the erase result and one answer per record.
constexpr int Handshakes = 1 + 1 + 2 + KernelSize + 1 + ImageSize / BlockSize;

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Notes when the result is shown: closing the port (and its wait for the end
// record to leave the server's line) comes after and is no handshake.
class StopwatchFeedback : public Feedback {
 public:
  void ShowMessage(const Message&) override {
    end = Clock::now();
    cpuEnd = ThreadCpuSeconds();
  }
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}

  Clock::time_point end;
  double cpuEnd = 0;
};

struct Timing {
  double seconds = 0;
  double cpuSeconds = 0;  // of the thread that runs the download
};

struct Route {
  const char* name;
  std::optional<test::NetworkMode> mode;  // none: the pseudo-terminal itself
  test::Ser2netDelays delays;
};

Timing TimeOneDownload(const Images& images, const Route& route) {
  sim::Pty pty;
  sim::SimOptions options;
  options.quiet = true;
  const sim::DeviceSimulator device(options);
  auto session = std::async(std::launch::async, [&] { return device.RunSession(pty); });
  std::optional<test::Ser2net> server;
  if (route.mode) server.emplace(pty.slavePath(), *route.mode, route.delays);
  StopwatchFeedback feedback;
  Downloader downloader(images, feedback);
  downloader.ComPort1.SetPort(server ? server->Url() : pty.slavePath());
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  const ProgramResult result = downloader.ProgramDevice();
  const Timing timing{std::chrono::duration<double>(feedback.end - start).count(),
                      feedback.cpuEnd - cpuStart};
  if (result != ProgramResult::Programmed || !session.get().ok()) {
    std::fprintf(stderr, "qvr-bench: the download through %s failed\n", route.name);
    std::exit(1);
  }
  return timing;
}

Timing Median(const Images& images, const Route& route) {
  std::vector<Timing> runs;
  for (int i = 0; i < Runs; ++i) runs.push_back(TimeOneDownload(images, route));
  std::sort(runs.begin(), runs.end(), [](const Timing& a, const Timing& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

}  // namespace

void RunNetworkBench(const Images& images) {
  const Route pty{"a pseudo-terminal", std::nullopt};
  const Timing local = Median(images, pty);
  std::printf(
      "\nnetwork ports: full download (%d handshakes), median of %d, ser2net on 127.0.0.1\n"
      "  (tuned: chardelay false, nodelay on the accepter)\n",
      Handshakes, Runs);
  std::printf("  %-44s %7.3f s  tool CPU %6.1f us/handshake\n", pty.name, local.seconds,
              1e6 * local.cpuSeconds / Handshakes);
  for (const Route& route : {
           Route{"ser2net raw TCP, tuned", test::NetworkMode::Raw},
           Route{"ser2net RFC 2217, tuned", test::NetworkMode::Rfc2217},
           Route{"ser2net raw TCP, default chardelay", test::NetworkMode::Raw, {.charDelay = true}},
           Route{"ser2net RFC 2217, accepter without nodelay", test::NetworkMode::Rfc2217, {.nagle = true}},
       }) {
    const Timing timing = Median(images, route);
    std::printf("  %-44s %7.3f s  tool CPU %6.1f us/handshake  added %6.1f us/handshake\n", route.name,
                timing.seconds, 1e6 * timing.cpuSeconds / Handshakes,
                1e6 * (timing.seconds - local.seconds) / Handshakes);
  }
}

}  // namespace qvr::bench
