#include "bench/NetworkBench.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

#include "bench/BenchImages.h"
#include "download/Downloader.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "download/WireTotals.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimulatedDevice.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The best of several runs: on a shared machine the others only add the
// waits of other processes, not the cost of the route.
constexpr int Runs = 5;

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Notes when the last record was answered: the end record and the end of
// the session (its wait for the end record to leave the server's line) come
// after and are no handshake.
class StopwatchFeedback : public Feedback {
 public:
  void ShowMessage(const Message&) override {}
  void PhaseStarted(Phase phase, int) override {
    if (phase != Phase::EndRecord) return;
    end = Clock::now();
    cpuEnd = ThreadCpuSeconds();
  }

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
  // Paced like a real line, so that a network port's wait for each record's
  // line time on the server's line costs what it costs there: nothing.
  test::SimulatedDevice device(sim::SimOptions{.baud = WireLine.baud});
  std::optional<test::Ser2net> server;
  if (route.mode) server.emplace(device.Path(), *route.mode, route.delays);
  StopwatchFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader(comPort, images, feedback);
  downloader.ComPort1.SetPort(server ? server->Url() : device.Path());
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  const ProgramResult result = downloader.ProgramDevice();
  const Timing timing{std::chrono::duration<double>(feedback.end - start).count(),
                      feedback.cpuEnd - cpuStart};
  if (result != ProgramResult::Programmed || !device.Finish().Ok()) {
    std::fprintf(stderr, "qvr-bench: the download through %s failed\n", route.name);
    std::exit(1);
  }
  return timing;
}

const std::vector<Route> Routes{
    {"a pseudo-terminal", std::nullopt},
    {"ser2net raw TCP, tuned", test::NetworkMode::Raw},
    {"ser2net RFC 2217, tuned", test::NetworkMode::Rfc2217},
    {"ser2net raw TCP, default chardelay", test::NetworkMode::Raw, {.charDelay = true}},
    {"ser2net RFC 2217, accepter without nodelay", test::NetworkMode::Rfc2217, {.nagle = true}},
};

// The best run of each route; the routes take turns, so that a busy spell of
// the machine does not fall on one route alone.
std::vector<Timing> BestOfEach(const Images& images) {
  std::vector<Timing> best(Routes.size());
  for (int run = 0; run < Runs; ++run) {
    for (std::size_t i = 0; i < Routes.size(); ++i) {
      const Timing timing = TimeOneDownload(images, Routes[i]);
      if (run == 0 || timing.seconds < best[i].seconds) best[i] = timing;
    }
  }
  return best;
}

}  // namespace

void ReportNetworkDownloads(std::size_t records) {
  const std::vector<Timing> best = BestOfEach(RandomImages(records));
  const int handshakes = static_cast<int>(WireTotalsFor(records).answers);
  std::printf(
      "\nnetwork ports: kernel + %zu records paced at %d baud (%d handshakes), best of %d, ser2net on "
      "127.0.0.1\n"
      "  (tuned: chardelay false, nodelay on the accepter)\n",
      records, WireLine.baud, handshakes, Runs);
  for (std::size_t i = 0; i < Routes.size(); ++i) {
    std::printf("  %-44s %7.3f s  tool CPU %6.1f us/handshake", Routes[i].name, best[i].seconds,
                1e6 * best[i].cpuSeconds / handshakes);
    if (i > 0)
      std::printf("  added %6.1f us/handshake", 1e6 * (best[i].seconds - best[0].seconds) / handshakes);
    std::printf("\n");
  }
}

}  // namespace qvr::bench
