/*
 * Turns session enums and results into log text. Both name functions cover each enumerator and
 * fall back to "unknown" for any other value. Describe joins good or bad, the way the session
 * ended, the phase, the counts and any device fault into a single line.
 */
#include "sim/SessionResult.h"

namespace qvr::sim {

std::string_view PhaseName(SessionPhase phase) {
  switch (phase) {
    case SessionPhase::Probe:
      return "probe";
    case SessionPhase::Sync:
      return "sync";
    case SessionPhase::KernelLength:
      return "kernel length";
    case SessionPhase::Kernel:
      return "kernel";
    case SessionPhase::Program:
      return "program";
    case SessionPhase::End:
      return "end";
  }
  return "unknown";
}

std::string_view EndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::EndRecord:
      return "end record";
    case SessionEnd::IdleReset:
      return "idle reset";
    case SessionEnd::HungUp:
      return "hang-up";
    case SessionEnd::Stopped:
      return "stop";
  }
  return "unknown";
}

std::string Describe(const SessionResult& result) {
  // A good full session reads: "good: ended by end record in phase end; 1 probes, 1024 kernel
  // bytes, 256 data records, 0 violations".
  return std::string(result.Ok() ? "good" : "bad") + ": ended by " + std::string(EndName(result.end)) +
         " in phase " + std::string(PhaseName(result.phase)) + "; " + std::to_string(result.probesSeen) +
         " probes, " + std::to_string(result.kernel.size()) + " kernel bytes, " +
         std::to_string(result.recordsReceived) + " data records, " +
         std::to_string(result.violations.size()) + " violations" +
         (result.deviceFault.empty() ? "" : "; the device " + result.deviceFault);
}

}  // namespace qvr::sim
