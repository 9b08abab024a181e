/*
 * Telnet framing for a serial device server: outgoing data bytes equal to Iac are doubled, Offer
 * asks for binary mode, suppressed go-ahead and the COM port option, and ComPortCommand wraps one
 * COM port subnegotiation. Decoder is a state machine fed one byte at a time; it returns data
 * bytes, swallows commands and subnegotiations, records the server's answer to the COM port
 * option, and queues refusals of options not asked for, which TakeReplies hands over.
 */
#include "ports/Telnet.h"

#include <utility>

namespace qvr::telnet {

namespace {

// The options this client asked for; its own requests already answer the
// server's agreement, so agreeing again would start a loop.
bool Wanted(std::uint8_t option) {
  return option == BinaryOption || option == SuppressGoAheadOption || option == ComPortOption;
}

}  // namespace

std::vector<std::uint8_t> Escape(std::uint8_t byte) {
  if (byte == Iac) return {Iac, Iac};
  return {byte};
}

std::vector<std::uint8_t> Offer() {
  // WILL and DO for binary and for suppressed go-ahead; WILL only for the COM port option, which
  // the server answers with DO or DONT (see Negotiate).
  return {Iac, Will, BinaryOption,          Iac, Do,   BinaryOption, Iac, Will, SuppressGoAheadOption,
          Iac, Do,   SuppressGoAheadOption, Iac, Will, ComPortOption};
}

std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, const std::vector<std::uint8_t>& value) {
  // Each value byte is escaped so that an Iac in it cannot end the subnegotiation: value {Iac}
  // gives Iac Sb ComPortOption command Iac Iac Iac Se.
  std::vector<std::uint8_t> bytes{Iac, Sb, ComPortOption, command};
  for (const std::uint8_t byte : value) {
    const std::vector<std::uint8_t> escaped = Escape(byte);
    bytes.insert(bytes.end(), escaped.begin(), escaped.end());
  }
  bytes.insert(bytes.end(), {Iac, Se});
  return bytes;
}

std::optional<std::uint8_t> Decoder::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::Data:
      if (byte != Iac) return byte;
      state_ = State::Command;
      return std::nullopt;
    case State::Command:
      state_ = State::Data;
      // Iac Iac is one data byte of that value.
      if (byte == Iac) return byte;
      if (byte == Sb) state_ = State::Subnegotiation;
      // WILL, WONT, DO and DONT are consecutive codes, so the range takes all four; any other
      // command is dropped.
      if (byte >= Will && byte <= Dont) {
        verb_ = byte;
        state_ = State::Option;
      }
      return std::nullopt;
    case State::Option:
      state_ = State::Data;
      Negotiate(verb_, byte);
      return std::nullopt;
    case State::Subnegotiation:
      // Everything inside a subnegotiation is skipped until Iac Se; Iac followed by anything else,
      // Iac included, stays inside.
      if (byte == Iac) state_ = State::SubnegotiationIac;
      return std::nullopt;
    case State::SubnegotiationIac:
      state_ = byte == Se ? State::Data : State::Subnegotiation;
      return std::nullopt;
  }
  // Reached only when state_ holds a value outside the enum.
  return std::nullopt;
}

void Decoder::Negotiate(std::uint8_t verb, std::uint8_t option) {
  // Recorded before the Wanted check, which returns early for this option.
  if (option == ComPortOption && (verb == Do || verb == Dont)) {
    comPort_ = verb == Do ? ComPortAnswer::Accepted : ComPortAnswer::Refused;
  }
  if (Wanted(option)) return;
  // An option not asked for is refused: DO gets WONT, WILL gets DONT; WONT and DONT get no reply.
  if (verb == Do) replies_.insert(replies_.end(), {Iac, Wont, option});
  if (verb == Will) replies_.insert(replies_.end(), {Iac, Dont, option});
}

// Hands over the queued replies and leaves the queue empty.
std::vector<std::uint8_t> Decoder::TakeReplies() { return std::exchange(replies_, {}); }

}  // namespace qvr::telnet
