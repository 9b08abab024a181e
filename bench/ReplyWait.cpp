/*
 * Opens a downloader's port on the slave side of a pseudo-terminal that nothing writes to, and
 * times eleven calls of Rx(100). It reports the median, the least and the most, in milliseconds.
 */
#include "bench/ReplyWait.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/Median.h"
#include "bench/SilentFeedback.h"
#include "download/Downloader.h"
#include "sim/Pty.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WaitRuns = 11;

std::vector<double> TimeSilentWaits() {
  sim::Pty pty;
  // Empty images are enough, because only the port and Rx are used and no download ever runs.
  const Images images;
  SilentFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader(comPort, images, feedback);
  downloader.ComPort1.SetPort(pty.SlavePath());
  downloader.ComPort1.Open();
  std::vector<double> waits;
  // Nothing ever arrives, so each sample shows how long the 100 ms reply wait really lasts.
  for (int i = 0; i < WaitRuns; ++i) {
    const auto start = Clock::now();
    downloader.Rx(100);
    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return waits;
}

}  // namespace

void ReportReplyWait() {
  const std::vector<double> waits = TimeSilentWaits();
  std::printf(
      "Rx(100 ms) on a silent line, median of %d:         %.1f ms (min %.1f, max %.1f; target 100-105)\n",
      WaitRuns, Median(waits), *std::min_element(waits.begin(), waits.end()),
      *std::max_element(waits.begin(), waits.end()));
}

}  // namespace qvr::bench
