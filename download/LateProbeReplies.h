#pragma once

#include <cstdint>

namespace qvr {

// The replies to probes that went unanswered in time, which may still come
// after the host has moved on. A device that answers every probe a little
// after the host's 1 s wait sends one reply per probe, each late; the host
// takes the first for the answer to a later probe and sends the sync byte,
// and up to one reply per probe sent before the answered one is still owed.
// Such a reply has the value of the reply that answered the probe. Nothing
// else on the line tells it apart from an answer, so it is dropped only where
// it cannot be the answer: a byte with the probe reply's value where another
// byte is awaited (AA for the sync, the echo of a kernel byte), while a reply
// is owed. The kernel's echoes take over 2 s on the line, longer than any
// probe reply comes late: once they are in, none is owed. The erase result is
// the device's own, whatever its value, and a byte nobody asked for is a fault
// from then on.
class LateProbeReplies {
 public:
  // The probe was answered on attempt `attempt` by `reply`.
  void Expect(int attempt, std::uint8_t reply) {
    owed_ = attempt - 1;
    value_ = reply;
  }

  bool Owed() const { return owed_ > 0; }
  // One of the owed replies came and was dropped. A byte found waiting before
  // the sync byte goes out answers nothing sent yet: it is one, whatever its value.
  void Dropped() { --owed_; }

  // True when `byte`, read where `answer` is awaited, is taken for a late
  // probe reply; it then counts as dropped.
  bool Take(std::uint8_t byte, std::uint8_t answer) {
    if (!Owed() || byte != value_ || byte == answer) return false;
    Dropped();
    return true;
  }

  void Settle() { owed_ = 0; }

 private:
  int owed_ = 0;
  std::uint8_t value_ = 0;
};

}  // namespace qvr
