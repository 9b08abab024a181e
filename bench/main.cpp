// Measures the tool's own cost of a full download against the simulated
// device with instant replies, and the accuracy of a 100 ms reply wait.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <vector>

#include "Images.h"
#include "DeviceSimulator.h"
#include "Downloader.h"
#include "LineTiming.h"
#include "NetworkBench.h"
#include "ProgramRecords.h"
#include "Pty.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int DownloadRuns = 5;
constexpr int WaitRuns = 11;

class SilentFeedback : public qvr::Feedback {
 public:
  void ShowMessage(const qvr::Message&) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
};

qvr::Images FullImages() {
  std::mt19937 random(42);
  qvr::Images images;
  images.KernelImage = std::make_unique<qvr::Image>();
  images.ProgramImage = std::make_unique<qvr::Image>();
  for (auto& byte : *images.KernelImage) byte = static_cast<std::uint8_t>(random());
  // No byte is 0xFF, so no block is blank and all 256 records go out.
  for (auto& byte : *images.ProgramImage) byte = static_cast<std::uint8_t>(random() % 0xFF);
  images.FileLoaded = true;
  images.KernelLoaded = true;
  return images;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double TimeOneDownload(const qvr::Images& images) {
  qvr::sim::Pty pty;
  qvr::sim::SimOptions options;
  options.quiet = true;
  const qvr::sim::DeviceSimulator device(options);
  auto session = std::async(std::launch::async, [&] { return device.RunSession(pty); });
  SilentFeedback feedback;
  qvr::Downloader downloader(images, feedback);
  downloader.ComPort1.SetPort(pty.slavePath());
  const auto start = Clock::now();
  const qvr::ProgramResult result = downloader.ProgramDevice();
  const Seconds elapsed = Clock::now() - start;
  if (result != qvr::ProgramResult::Programmed || !session.get().ok()) {
    std::fprintf(stderr, "qvr-bench: the download failed\n");
    std::exit(1);
  }
  return elapsed.count();
}

// Bytes of a whole run on the line, both ways: probe, sync, kernel length and
// kernel, each answered; the erase result; every record and its answer; the end record.
std::size_t LineBytesOfFullRun() {
  const std::size_t handshakes = 1 + 1 + 2 + qvr::KernelSize;
  const std::size_t records = qvr::ImageSize / qvr::BlockSize;
  return 2 * handshakes + 1 + records * (qvr::DataRecordLength + 1) + qvr::EndRecordLength;
}

std::vector<double> TimeSilentWaits(const qvr::Images& images) {
  qvr::sim::Pty pty;
  SilentFeedback feedback;
  qvr::Downloader downloader(images, feedback);
  downloader.ComPort1.SetPort(pty.slavePath());
  downloader.ComPort1.Open();
  std::vector<double> waits;
  for (int i = 0; i < WaitRuns; ++i) {
    const auto start = Clock::now();
    downloader.Rx(100);
    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return waits;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const qvr::Images images = FullImages();

  std::vector<double> runs;
  for (int i = 0; i < DownloadRuns; ++i) runs.push_back(TimeOneDownload(images));
  const double elapsed = Median(runs);
  const double line = qvr::LineSeconds(LineBytesOfFullRun());
  std::printf("full download (kernel + 256 records), median of %d: %.3f s\n", DownloadRuns, elapsed);
  std::printf("the same exchange on a 9600-baud line:             %.1f s\n", line);
  std::printf("tool's own cost / line time:                       %.2f %% (target < 1 %%)\n",
              100.0 * elapsed / line);

  const std::vector<double> waits = TimeSilentWaits(images);
  std::printf("Rx(100 ms) on a silent line, median of %d:         %.1f ms (min %.1f, max %.1f; target 100-105)\n",
              WaitRuns, Median(waits), *std::min_element(waits.begin(), waits.end()),
              *std::max_element(waits.begin(), waits.end()));

  qvr::bench::RunNetworkBench(images);
  return 0;
}
