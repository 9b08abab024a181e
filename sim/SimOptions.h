#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvr::sim {

// How the simulated device behaves, and where it reports what it received.
// A reply of std::nullopt means the device stays silent at that point.
struct SimOptions {
  std::string linkPath;  // --link: symlink to the pty slave
  int answerProbe = 1;   // answer the Nth probe; 0 = never
  // Probe replies held back this long while the device serves the host on.
  std::optional<int> probeReplyDelayMs;
  bool probeReplyOnNextByte = false;  // probe replies held back until the host's next byte
  std::optional<std::uint8_t> syncReply = 0xAA;
  std::optional<std::size_t> kernelStall;  // answer only this many kernel bytes
  std::optional<std::uint8_t> eraseReply = 0xAA;
  int eraseDelayMs = 0;
  std::optional<std::uint8_t> strayByte;      // sent unasked with the erase result
  std::map<int, std::uint8_t> strayInRecord;  // 1-based record -> byte sent once its ':' arrives
  std::map<int, std::optional<std::uint8_t>> recordReplies;  // 1-based record -> reply
  std::optional<int> doubleAckGapMs;     // every ACK sent twice, the second this much later
  std::optional<int> hangupAfterRecord;  // 1-based record
  int replyDelayMs = 0;                  // before every reply byte
  int baud = 0;                          // pace both directions like a line at this rate; 0 = no pacing
  std::string kernelOut;
  std::string imageOut;
  std::string wireOut;
  bool numberFiles = false;  // each session's files under names of their own: FILE.1, FILE.2, ...
  bool once = false;
  // Boards that go through the fixture one after another. After each session
  // that reached the end record but the last, the board is taken out and the
  // fixture stands empty for takeOutMs; the last board stays in.
  int boards = 1;
  int takeOutMs = 3000;
  // Longer than the host's longest wait (10 s for the erase result and for a
  // record's answer), so that a device which withholds a reply keeps the line
  // until the host has given up, and the host reports that, not a hang-up.
  int idleResetMs = 15000;
  bool quiet = false;

  // The reply to data record k (1-based): ACK unless overridden.
  std::optional<std::uint8_t> RecordReply(int k) const;
};

struct CommandLine {
  SimOptions options;
  bool showHelp = false;
  bool showVersion = false;
};

class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; accepts "--name value" and
// "--name=value". Throws OptionError naming the offending option.
CommandLine ParseSimOptions(const std::vector<std::string>& args);

std::string SimUsage();

}  // namespace qvr::sim
