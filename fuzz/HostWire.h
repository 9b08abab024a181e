#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace qvr::fuzz {

// Where in a download the host waits for the device.
enum class Phase : std::uint8_t { Probe, Sync, Length, Kernel, Erase, Record };

struct ReplyPoint {
  Phase phase;
  unsigned index;  // probe, length byte, kernel byte or data record; 0 for sync and erase

  auto operator<=>(const ReplyPoint&) const = default;
};

std::string Describe(ReplyPoint point);

// How long the host may wait at `point` before it gives up.
int WaitMs(ReplyPoint point);

// Follows what the host sends: probes, sync, kernel length, kernel, records,
// end record; tells after each byte where the host now waits for an answer,
// keeps the records, and notes bytes the protocol does not allow.
class HostWireParser {
 public:
  // The reply points the byte opens, in the order the host waits at them:
  // none inside a record, two after the last kernel byte (its echo, then the
  // erase result).
  std::vector<ReplyPoint> Feed(std::uint8_t byte);

  // Data record lines, ':' through CR, in the order received.
  const std::vector<std::vector<std::uint8_t>>& Records() const { return records_; }
  // The end record arrived, with its CR LF.
  bool Ended() const { return state_ == State::Done; }
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  enum class State { Probing, Length, Kernel, Records, EndLineFeed, Done };

  void OnRecordByte(std::uint8_t byte, std::vector<ReplyPoint>& points);

  State state_ = State::Probing;
  unsigned count_ = 0;  // probes, length bytes or kernel bytes so far in this phase
  std::vector<std::uint8_t> line_;
  std::vector<std::vector<std::uint8_t>> records_;
  std::vector<std::string> faults_;
};

}  // namespace qvr::fuzz
