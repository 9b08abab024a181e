/*
 * Runs one timed round. It makes one simulated device per slot at the wire's baud, has a station
 * window open a bench job for those devices, and starts the station. It measures wall time and the
 * window thread's CPU time until every slot has ended a board, and only then stops the station and
 * checks the results. Any failure prints a line and ends the process with status 1; a round is
 * never returned half done.
 */
#include "station/bench/StationRound.h"

#include <time.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "download/Downloader.h"
#include "download/Wire.h"
#include "station/SlotTile.h"
#include "station/StationWindow.h"
#include "station/bench/BenchJob.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TempDir.h"

namespace qvr::bench {

namespace {

// A board of 256 records takes 75 s on the line.
constexpr int RoundLimitMs = 300'000;

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread. Called from the thread that runs the
// window, this leaves out the time of any other threads.
double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "qvr-station-bench: %s\n", what);
  std::exit(1);
}

// Holds once the passed and failed boards together equal the number of tiles. With one board per
// slot, this means each slot has ended its board.
bool EverySlotHasItsBoard(const station::StationWindow& window) {
  return window.Total().passed + window.Total().failed == static_cast<int>(window.Tiles().size());
}

// Runs the window's event loop until `done`, looking four times a second:
// a busier look would be counted as the window's own work.
template <typename Done>
bool RunUntil(Done done, int limitMs) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  // Caps the loop at limitMs. done() is asked once more after the loop, so a timeout returns false
  // unless the condition came true in the end.
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  look.start(250);
  loop.exec();
  return done();
}

}  // namespace

StationRound RunStationRound(std::size_t slots, std::size_t records) {
  const test::TempDir folder;
  std::vector<std::unique_ptr<test::SimulatedDevice>> devices;
  std::vector<std::string> ports;
  for (std::size_t i = 0; i < slots; ++i) {
    devices.push_back(std::make_unique<test::SimulatedDevice>(sim::SimOptions{.baud = WireLine.baud}));
    ports.push_back(devices.back()->Path());
  }
  station::StationWindow window;
  if (!window.OpenJob(WriteBenchJob(folder.Path(), records, ports))) Fail("the job did not open");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) Fail("the window was not shown");

  StationRound round;
  const double cpuStart = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  window.StartStation();
  // qWaitFor keeps handling events while it polls, so the window goes on working during the wait.
  if (!QTest::qWaitFor([&] { return EverySlotHasItsBoard(window); }, RoundLimitMs))
    Fail("a board never ended");
  round.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  round.windowCpuSeconds = ThreadCpuSeconds() - cpuStart;
  // The station is stopped after the measurements are taken, so its shutdown is not counted in
  // either figure.
  window.StopStation();
  if (!RunUntil([&] { return !window.Running(); }, 10'000)) Fail("the station did not stop");
  // Every board must pass, not just end: a failed board would make its time meaningless for the
  // comparison.
  if (window.Total().passed != static_cast<int>(slots)) Fail("a board was not programmed");
  for (const station::SlotTile* tile : window.Tiles()) round.seconds.push_back(tile->Last()->seconds);
  for (const auto& device : devices) {
    // Each simulated device also checks the session it saw, independently of what the window
    // reports.
    if (!device->Finish().Ok()) Fail("a device saw a bad session");
  }
  return round;
}

}  // namespace qvr::bench
