#include "cli/LatencyAdvice.h"

#include <iomanip>
#include <sstream>

#include "download/Wire.h"
#include "download/WireTotals.h"

namespace qvr::cli {

std::string LatencyAdvice(const AdapterLatency& latency, std::size_t dataRecords) {
  if (latency.timerMs <= 1) return "";
  // The adapter holds back every answer of the kernel and the records, and
  // each wait before a CR until the record has left the line.
  const WireTotals totals = WireTotalsFor(dataRecords);
  const std::size_t waits = totals.kernelAnswers + totals.dataRecords + totals.drains;
  const double extraSeconds = static_cast<double>(latency.timerMs) * static_cast<double>(waits) / 1000;
  std::ostringstream text;
  text << latency.port << ": the USB adapter holds each reply of the device for up to " << latency.timerMs
       << " ms (its latency timer); with " << KernelHandshakes << " kernel handshakes and " << dataRecords
       << " records this download may take up to " << std::fixed << std::setprecision(1) << extraSeconds
       << " s longer. Set the timer to 1 ms: " << LowerTimerAdvice(latency) << ".";
  return text.str();
}

}  // namespace qvr::cli
