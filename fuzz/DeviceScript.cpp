/*
 * Turns fuzzer bytes into a DeviceScript: the first byte shapes the program, each following group
 * of four names a reply point and its action, a later group for the same point overwrites an
 * earlier one, and silences beyond the budget then become answers again.
 */
#include "fuzz/DeviceScript.h"

#include "download/Wire.h"

namespace qvr::fuzz {

namespace {

constexpr int DelayTableMs[] = {0, 0, 1, 2, 5, 20, 40, 250};
constexpr std::size_t EntrySize = 4;
constexpr std::size_t BlockSize = 0x80;
constexpr std::size_t Blocks = ImageSize / BlockSize;
constexpr unsigned RecordChoices = 4;  // one more than a script's program can hold

Image Program(std::uint8_t shape) {
  Image image;
  image.fill(0xFF);
  // Shape 0x0B gives first block 8 and three blocks: 8, 13 and 18.
  const std::size_t first = 4u * (shape >> 2u);
  for (std::size_t n = 0; n < (shape & 3u); ++n) {
    const std::size_t block = (first + 5 * n) % Blocks;
    // Some bytes come out as 0xFF, like the gaps of a real program.
    for (std::size_t j = 0; j < BlockSize; ++j) {
      image[block * BlockSize + j] = static_cast<std::uint8_t>(j * 13 + block);
    }
  }
  return image;
}

ReplyPoint Point(std::uint8_t where, std::uint8_t index) {
  const auto phase = static_cast<Phase>(where % 6);
  switch (phase) {
    case Phase::Probe:
      return {phase, index % unsigned{ProbeAttempts}};
    case Phase::Length:
      return {phase, index % 2u};
    case Phase::Kernel:
      // where 0x1B is the kernel (27 % 6 == 3) with high bits 3, so index 5 becomes 0x305, kernel
      // byte 773.
      return {phase, ((where >> 3u & 3u) << 8u) | index};
    case Phase::Record:
      return {phase, index % RecordChoices};
    case Phase::Sync:
    case Phase::Erase:
      break;
  }
  return {phase, 0};
}

Action Decode(std::uint8_t what, std::uint8_t value) {
  const unsigned move = what & 15u;
  Action action;
  action.delayMs = DelayTableMs[what >> 5u];
  // Only moves 10 to 12 carry a value; 0 to 9 leave the right byte.
  if (move >= 10 && move <= 12) action.value = value;
  if (move == 13 || move == 14) action.move = Move::Silent;
  if (move == 15) action.move = Move::HangUp;
  return action;
}

void KeepSilencesWithinBudget(std::map<ReplyPoint, Action>& actions) {
  int spent = 0;
  // The map runs in phase order, so silences early in the download keep their place and later ones
  // are the first given up.
  for (auto& [point, action] : actions) {
    if (action.move != Move::Silent) continue;
    spent += WaitMs(point);
    if (spent > SilenceBudgetMs) {
      spent -= WaitMs(point);
      action = Action{};
    }
  }
}

}  // namespace

Action DeviceScript::At(ReplyPoint point) const {
  const auto found = actions.find(point);
  return found == actions.end() ? Action{} : found->second;
}

DeviceScript DecodeDeviceScript(std::span<const std::uint8_t> input) {
  DeviceScript script{Program(input.empty() ? 0 : input[0]), {}};
  // A tail shorter than four bytes is ignored.
  for (std::size_t at = 1; at + EntrySize <= input.size(); at += EntrySize) {
    script.actions[Point(input[at], input[at + 1])] = Decode(input[at + 2], input[at + 3]);
  }
  KeepSilencesWithinBudget(script.actions);
  return script;
}

}  // namespace qvr::fuzz
