#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "fuzz/HostWire.h"
#include "images/Image.h"

namespace qvr::fuzz {

enum class Move : std::uint8_t { Answer, Silent, HangUp };

// What the device does at one reply point.
struct Action {
  Move move = Move::Answer;
  std::optional<std::uint8_t> value;  // the byte to answer; none: the right one
  int delayMs = 0;                    // before answering
};

// One hostile device and the program the host downloads into it. Reply
// points the script does not name are answered at once, with the right byte.
struct DeviceScript {
  Image program;
  std::map<ReplyPoint, Action> actions;

  Action At(ReplyPoint point) const;
};

// Long silences cost the host a whole time-out each (10 s at the erase and
// the records); beyond this much in one script they become answers, so that
// an input never costs more than a few seconds of waiting.
inline constexpr int SilenceBudgetMs = 12000;

// Reads fuzzer bytes as a script. Any bytes make a script, and short inputs
// make devices that mostly answer:
//   byte 0        the program: (b & 3) non-blank 128-byte blocks, the first
//                 at block 4 * (b >> 2), the next ones 5 blocks apart
//   then 4 bytes  per action: where, index, what, value
//     where % 6   phase: probe, sync, kernel length, kernel, erase, record;
//                 for the kernel, bits 3-4 of `where` are bits 8-9 of the index
//     what & 15   0-9 answer right, 10-12 answer `value`, 13-14 stay silent,
//                 15 hang up the line
//     what >> 5   delay before the answer: 0, 0, 1, 2, 5, 20, 40 or 250 ms;
//                 250 ms is late for a kernel byte and on time elsewhere
DeviceScript DecodeDeviceScript(std::span<const std::uint8_t> input);

}  // namespace qvr::fuzz
