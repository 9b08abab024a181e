#include "cli/LatencyAdvice.h"

#include <iomanip>
#include <sstream>

#include "download/Wire.h"

namespace qvr::cli {

std::string LatencyAdvice(const AdapterLatency& latency, std::size_t dataRecords) {
  if (latency.timerMs <= 1) return "";
  // Each record waits for the adapter twice: for its answer, and before its
  // CR, until the record has left the line; so does the end record's CR.
  const std::size_t waits = KernelHandshakes + 2 * dataRecords + 1;
  const double extraSeconds = static_cast<double>(latency.timerMs) * static_cast<double>(waits) / 1000;
  std::ostringstream text;
  text << latency.port << ": the USB adapter holds each reply of the device for up to " << latency.timerMs
       << " ms (its latency timer); with " << KernelHandshakes << " kernel handshakes and " << dataRecords
       << " records this download may take up to " << std::fixed << std::setprecision(1) << extraSeconds
       << " s longer. Set the timer to 1 ms: " << LowerTimerAdvice(latency) << ".";
  return text.str();
}

}  // namespace qvr::cli
