#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qvr::telnet {

constexpr std::uint8_t Iac = 0xFF;
constexpr std::uint8_t Dont = 0xFE;
constexpr std::uint8_t Do = 0xFD;
constexpr std::uint8_t Wont = 0xFC;
constexpr std::uint8_t Will = 0xFB;
constexpr std::uint8_t Sb = 0xFA;
constexpr std::uint8_t Se = 0xF0;

constexpr std::uint8_t BinaryOption = 0;
constexpr std::uint8_t SuppressGoAheadOption = 3;
constexpr std::uint8_t ComPortOption = 44;

// The data byte as it goes on a Telnet connection: 0xFF is doubled.
std::vector<std::uint8_t> Escape(std::uint8_t byte);

// What the server said about the COM port option.
enum class ComPortAnswer { None, Accepted, Refused };

// Splits what a Telnet server sends into data bytes and commands. Option
// requests the client does not take part in are refused through Replies();
// subnegotiations (the server's answers to the COM port settings) are read
// and dropped, so that no command byte ever passes for data.
class Decoder {
 public:
  // The data byte `byte` completes, if any.
  std::optional<std::uint8_t> Feed(std::uint8_t byte);

  // What the client must send back; empty once taken.
  std::vector<std::uint8_t> TakeReplies();
  ComPortAnswer ComPort() const { return comPort_; }

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationIac };

  void Negotiate(std::uint8_t verb, std::uint8_t option);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  ComPortAnswer comPort_ = ComPortAnswer::None;
  std::vector<std::uint8_t> replies_;
};

// A COM port subnegotiation: IAC SB COM-PORT-OPTION command value IAC SE.
std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, const std::vector<std::uint8_t>& value);

// The opening the client sends: binary both ways, no go-aheads, and the COM port option.
std::vector<std::uint8_t> Offer();

}  // namespace qvr::telnet
