/*
 * Times JobFault on a job of 1,000 slots five times and prints the median in milliseconds. The
 * program and kernel files are written into a temporary folder before any check, each holding one
 * S9 line. A refused job prints its fault on standard error and stops the report without figures.
 */
#include "bench/JobCheckBench.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "bench/Median.h"
#include "job/Job.h"
#include "job/JobRules.h"
#include "tests/support/TempDir.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Slots = 1000;
constexpr int Rounds = 5;

Job ThousandSlots(const std::filesystem::path& folder) {
  Job job{.name = "Benchmark",
          .program = (folder / "bench.a20").string(),
          .kernel = (folder / "Velkor.a20").string(),
          .log = (folder / "receipts.jsonl").string()};
  for (const auto& file : {job.program, job.kernel}) std::ofstream(file) << "S9030000FC\n";
  for (int slot = 0; slot < Slots; ++slot) {
    // Even slots get serial ports and odd slots get network ports from 7001 up. For example, slot
    // 0 gets /dev/ttyUSB0, slot 1 port 7001, slot 2 /dev/ttyUSB1 and slot 3 port 7002. No two
    // slots share a port.
    const std::string port = slot % 2 == 0 ? "/dev/ttyUSB" + std::to_string(slot / 2)
                                           : "rfc2217://127.0.0.1:" + std::to_string(7001 + slot / 2);
    job.slots.push_back({.name = "S" + std::to_string(slot), .port = port});
  }
  return job;
}

}  // namespace

void ReportJobCheck() {
  const test::TempDir folder;
  const Job job = ThousandSlots(folder.Path());
  std::vector<double> times;
  for (int round = 0; round < Rounds; ++round) {
    const auto start = Clock::now();
    if (const auto fault = JobFault(job)) {
      std::fprintf(stderr, "qvr-bench: the job of %d slots is refused: %s\n", Slots, fault->c_str());
      return;
    }
    // Only the check is timed, converted to milliseconds for the median.
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("A job's check, %d slots (half serial, half network ports), median of %d:\n", Slots, Rounds);
  std::printf("  %.1f ms (target < 100 ms)\n", Median(times));
}

}  // namespace qvr::bench
