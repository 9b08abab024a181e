/*
 * Names each reply point, gives its time-out, and follows the host's bytes with a state machine
 * that moves from probing through the kernel length, the kernel and the records to the end
 * record's LF. Each byte fed returns the reply points it opens, while unexpected or extra bytes
 * become faults rather than stopping the parse.
 */
#include "fuzz/HostWire.h"

#include <cstdio>
#include <string_view>

#include "download/Wire.h"

namespace qvr::fuzz {

namespace {

constexpr std::uint8_t LengthBytes[] = {0x04, 0x00};
constexpr unsigned KernelBytes = 1024;
constexpr std::string_view EndRecordLine = ":00000001FF\r";

std::string HexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace

std::string Describe(ReplyPoint point) {
  // Indices are shown one-based, so kernel byte index 0 reads "kernel byte 1".
  const std::string index = std::to_string(point.index + 1);
  switch (point.phase) {
    case Phase::Probe:
      return "probe " + index;
    case Phase::Sync:
      return "sync";
    case Phase::Length:
      return "kernel length byte " + index;
    case Phase::Kernel:
      return "kernel byte " + index;
    case Phase::Erase:
      return "erase";
    case Phase::Record:
      return "data record " + index;
  }
  return "?";
}

int WaitMs(ReplyPoint point) {
  switch (point.phase) {
    case Phase::Probe:
      return ProbeReplyMs;
    case Phase::Sync:
      return SyncReplyMs;
    case Phase::Length:
    case Phase::Kernel:
      return KernelByteReplyMs;
    case Phase::Erase:
      return EraseReplyMs;
    case Phase::Record:
      return RecordReplyMs;
  }
  return 0;
}

std::vector<ReplyPoint> HostWireParser::Feed(std::uint8_t byte) {
  std::vector<ReplyPoint> points;
  switch (state_) {
    case State::Probing:
      if (byte == Probe) {
        points.push_back({Phase::Probe, count_++});
      } else if (byte == Sync) {
        points.push_back({Phase::Sync, 0});
        // The sync byte ends probing whatever came before, and the counter restarts for the length
        // bytes.
        state_ = State::Length;
        count_ = 0;
      } else {
        faults_.push_back("host sent " + HexByte(byte) + " instead of a probe or the sync byte");
      }
      break;
    case State::Length:
      // A wrong length byte is noted but still counted, so the parse stays in step with the host.
      if (byte != LengthBytes[count_]) faults_.push_back("host sent kernel length byte " + HexByte(byte));
      points.push_back({Phase::Length, count_++});
      if (count_ == 2) {
        state_ = State::Kernel;
        count_ = 0;
      }
      break;
    case State::Kernel:
      points.push_back({Phase::Kernel, count_++});
      // The last kernel byte opens two waits: its own reply and the erase result.
      if (count_ == KernelBytes) {
        points.push_back({Phase::Erase, 0});
        state_ = State::Records;
      }
      break;
    case State::Records:
      OnRecordByte(byte, points);
      break;
    case State::EndLineFeed:
      if (byte != '\n') faults_.push_back("host sent " + HexByte(byte) + " after the end record's CR");
      state_ = State::Done;
      break;
    case State::Done:
      faults_.push_back("host sent " + HexByte(byte) + " after the end record");
      break;
  }
  return points;
}

void HostWireParser::OnRecordByte(std::uint8_t byte, std::vector<ReplyPoint>& points) {
  line_.push_back(byte);
  if (byte != '\r') return;
  // Only the exact end-record text ends the records; any other CR-terminated line, well-formed or
  // not, counts as a data record.
  if (std::string_view(reinterpret_cast<const char*>(line_.data()), line_.size()) == EndRecordLine) {
    state_ = State::EndLineFeed;
  } else {
    // Zero-based, from the records kept so far.
    points.push_back({Phase::Record, static_cast<unsigned>(records_.size())});
    records_.push_back(line_);
  }
  line_.clear();
}

}  // namespace qvr::fuzz
