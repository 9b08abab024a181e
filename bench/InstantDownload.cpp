/*
 * Times a full-image download five times, each against a fresh simulated device that answers at
 * once. It takes the median wall time and sets it beside the time the same bytes would take on
 * WireLine's line. A run fails if ProgramDevice does not report Programmed or the device's own
 * check fails. Any failed run ends the program with status 1, so no figure is printed from a
 * partial download.
 */
#include "bench/InstantDownload.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "bench/BenchImages.h"
#include "bench/Median.h"
#include "bench/SilentFeedback.h"
#include "download/Downloader.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "download/WireTotals.h"
#include "tests/support/SimulatedDevice.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int DownloadRuns = 5;
constexpr std::size_t AllRecords = ImageSize / BlockSize;

// Only ProgramDevice is timed. The device, feedback and port are set up before the clock starts,
// and the device's check runs after it stops.
double TimeOneDownload(const Images& images) {
  test::SimulatedDevice device;
  SilentFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader(comPort, images, feedback);
  downloader.ComPort1.SetPort(device.Path());
  const auto start = Clock::now();
  const ProgramResult result = downloader.ProgramDevice();
  const Seconds elapsed = Clock::now() - start;
  if (result != ProgramResult::Programmed || !device.Finish().Ok()) {
    std::fprintf(stderr, "qvr-bench: the download failed\n");
    std::exit(1);
  }
  return elapsed.count();
}

}  // namespace

void ReportInstantDownload() {
  const Images images = RandomImages(AllRecords);
  std::vector<double> runs;
  for (int i = 0; i < DownloadRuns; ++i) runs.push_back(TimeOneDownload(images));
  const double elapsed = Median(runs);
  // The line time is computed from the wire totals of all records, not measured. The ratio printed
  // below is therefore the tool's cost against an ideal line.
  const double line = LineTime(WireLine, WireTotalsFor(AllRecords).lineBytes).count();
  std::printf("full download (kernel + 256 records), median of %d: %.3f s\n", DownloadRuns, elapsed);
  std::printf("the same exchange on a %d-baud line:             %.1f s\n", WireLine.baud, line);
  std::printf("tool's own cost / line time:                       %.2f %% (target < 1 %%)\n",
              100.0 * elapsed / line);
}

}  // namespace qvr::bench
