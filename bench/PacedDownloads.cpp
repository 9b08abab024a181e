/*
 * Measures how downloads scale over simulated devices whose lines are paced at WireLine's baud. It
 * runs one device alone, then DevicesAtOnce devices at once, each download on its own QThread.
 * Each thread records its wall start, its end and its own CPU time. WallSeconds spans the earliest
 * start to the latest end, and MaxCpuSeconds takes the busiest thread. Both are set against the
 * computed line time of one download, so a ratio near 1 means the devices do not slow each other.
 * A failed download, or a device whose check fails, exits with status 1.
 */
#include "bench/PacedDownloads.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <vector>

#include "bench/BenchImages.h"
#include "bench/SilentFeedback.h"
#include "download/Downloader.h"
#include "download/Wire.h"
#include "download/WireTotals.h"
#include "tests/support/SimulatedDevice.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int DevicesAtOnce = 4;

// result starts as PortFailure, so a run that never stored its result is caught by the check after
// the threads are joined.
struct DownloadRun {
  Clock::time_point start;
  Clock::time_point end;
  double cpuSeconds = 0;  // of the download's own thread only, not the simulator's
  ProgramResult result = ProgramResult::PortFailure;
};

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // The CPU time of the calling thread alone, so the simulator's threads and the other downloads
  // are not counted.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs on the download's own thread: the port belongs to that thread.
DownloadRun Download(const Images& images, const std::string& port) {
  DownloadRun run;
  const double cpuStart = ThreadCpuSeconds();
  run.start = Clock::now();
  {
    SilentFeedback feedback;
    ComPort comPort{WireLine};
    Downloader downloader(comPort, images, feedback);
    downloader.ComPort1.SetPort(port);
    run.result = downloader.ProgramDevice();
  }
  run.end = Clock::now();
  run.cpuSeconds = ThreadCpuSeconds() - cpuStart;
  return run;
}

std::vector<DownloadRun> DownloadAtOnce(const Images& images, int count) {
  // runs is sized before any thread is created, so each thread's reference to its own slot stays
  // valid. Each thread takes its device's path by value, and the devices outlive the threads
  // because they are checked only after the threads have been waited for.
  std::vector<std::unique_ptr<test::SimulatedDevice>> devices;
  std::vector<DownloadRun> runs(static_cast<std::size_t>(count));
  std::vector<std::unique_ptr<QThread>> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The simulated line runs at the download's own rate, so that it matches LineTime().
    devices.push_back(std::make_unique<test::SimulatedDevice>(sim::SimOptions{.baud = WireLine.baud}));
    threads.emplace_back(QThread::create(
        [&images, &run = runs[i], port = devices[i]->Path()] { run = Download(images, port); }));
  }
  // All threads are created first and then started together, and every one is waited for before
  // any result is read, so no run is written while it is checked.
  for (const auto& thread : threads) thread->start();
  for (const auto& thread : threads) thread->wait();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].result != ProgramResult::Programmed || !devices[i]->Finish().Ok()) {
      std::fprintf(stderr, "qvr-bench: paced download %zu of %d failed\n", i + 1, count);
      std::exit(1);
    }
  }
  return runs;
}

double WallSeconds(const std::vector<DownloadRun>& runs) {
  const auto byStart = [](const DownloadRun& a, const DownloadRun& b) { return a.start < b.start; };
  const auto byEnd = [](const DownloadRun& a, const DownloadRun& b) { return a.end < b.end; };
  // For example, starts at 0.00 s and 0.02 s with ends at 2.90 s and 2.95 s give 2.95 s.
  return Seconds(std::max_element(runs.begin(), runs.end(), byEnd)->end -
                 std::min_element(runs.begin(), runs.end(), byStart)->start)
      .count();
}

double MaxCpuSeconds(const std::vector<DownloadRun>& runs) {
  double most = 0;
  // The slowest thread sets the figure, since the target applies to every device.
  for (const DownloadRun& run : runs) most = std::max(most, run.cpuSeconds);
  return most;
}

}  // namespace

// The line time of one download is the yardstick for both the wall-time ratio and the CPU shares.
void ReportPacedDownloads(std::size_t records) {
  const Images images = RandomImages(records);
  const double line = LineTime(WireLine, WireTotalsFor(records).lineBytes).count();
  std::printf("paced at %d baud, kernel + %zu records a device (--paced-records; 256 is a full image):\n",
              WireLine.baud, records);
  std::printf("  line time of one download:                       %.2f s\n", line);

  const std::vector<DownloadRun> alone = DownloadAtOnce(images, 1);
  const std::vector<DownloadRun> together = DownloadAtOnce(images, DevicesAtOnce);
  const double aloneWall = WallSeconds(alone);
  const double togetherWall = WallSeconds(together);
  std::printf("  1 device:                                        %.2f s\n", aloneWall);
  std::printf("  %d devices at once:                               %.2f s\n", DevicesAtOnce, togetherWall);
  std::printf("  %d devices / 1 device:                            %.3f (target <= 1.050)\n", DevicesAtOnce,
              togetherWall / aloneWall);
  std::printf(
      "  tool's CPU time / line time, per device:         %.2f %% alone, %.2f %% at most of %d "
      "(target < 1 %%)\n",
      100.0 * alone.front().cpuSeconds / line, 100.0 * MaxCpuSeconds(together) / line, DevicesAtOnce);
}

}  // namespace qvr::bench
