#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Protocol.h"

namespace qvr::sim {

// Phases of a download session, in the order the host drives them.
enum class SessionPhase { Probe, Sync, KernelLength, Kernel, Program, End };

enum class SessionEnd {
  EndRecord,  // the host sent the end record
  IdleReset,  // the host went silent mid-session
  HungUp,     // the device dropped the line (--hangup-after-record)
  Stopped,    // the simulator was told to stop
};

// Everything the device saw in one session.
struct SessionResult {
  SessionPhase phase = SessionPhase::Probe;  // furthest phase reached
  SessionEnd end = SessionEnd::Stopped;
  int probesSeen = 0;
  int recordsReceived = 0;           // data records, valid or not
  std::vector<std::uint8_t> kernel;  // kernel bytes received, at most 1024
  // Data of every record that was valid, ascending and not sent after the
  // device had refused; 0xFF elsewhere.
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(protocol::ImageSize, 0xFF);
  std::vector<std::uint8_t> wire;  // every byte from the host, in order
  std::vector<std::string> violations;
  // The first thing the device did that a host must not take for success (a
  // withheld or refused reply, an unasked byte, a double ACK); empty when it
  // answered everything as a working device does.
  std::string deviceFault;

  bool Completed() const { return end == SessionEnd::EndRecord; }
  // Good only when the host, too, could report the device programmed.
  bool Ok() const { return Completed() && violations.empty() && deviceFault.empty(); }
};

std::string_view PhaseName(SessionPhase phase);
std::string_view EndName(SessionEnd end);

// One line for logs: good or bad, how it ended, the counts, and the device's fault.
std::string Describe(const SessionResult& result);

}  // namespace qvr::sim
