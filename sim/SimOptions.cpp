/*
 * Turns the simulator's command line into SimOptions. ParseSimOptions walks the arguments. A bare
 * word is tried as a flag first; otherwise its name is looked up in a table that maps each
 * value-taking option to a setter. The value comes after '=' or from the next argument. Setters
 * parse bounded decimal numbers, hex bytes or 'none', and ParseSimOptions rethrows any OptionError
 * prefixed with the option's name. RecordReply then serves per-record reply lookups, with ACK as
 * the default.
 */
#include "sim/SimOptions.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "sim/Protocol.h"

namespace qvr::sim {

namespace {

// 600000 ms, ten minutes, caps every delay option.
constexpr int MaxDelayMs = 600'000;
constexpr int MaxRecord = 1'000'000;
constexpr int MaxBaud = 4'000'000;

// The whole text must be consumed, so "12x" and "" are refused, as is a value from_chars cannot
// fit in int. The range message then names both bounds.
int ParseNumber(std::string_view text, int min, int max) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw OptionError("'" + std::string(text) + "' is not a number");
  }
  if (value < min || value > max) {
    throw OptionError(std::to_string(value) + " is outside " + std::to_string(min) + ".." +
                      std::to_string(max));
  }
  return value;
}

// One byte in hex, "AA" or "0xAA"; or "none" for no reply at all.
std::optional<std::uint8_t> ParseReply(std::string_view text) {
  if (text == "none") {
    return std::nullopt;
  }
  // The "0x" prefix is stripped before from_chars, which does not accept it. A bare "0x" leaves no
  // digits and is refused.
  const std::string_view digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // At most two digits are allowed, so "1AA" and even "0AA" are refused, and every accepted value
  // fits in one byte.
  if (digits.empty() || digits.size() > 2 || error != std::errc() || end != digits.data() + digits.size()) {
    throw OptionError("'" + std::string(text) + "' is not a hex byte or 'none'");
  }
  return static_cast<std::uint8_t>(value);
}

// "K=VALUE": a 1-based record number and the text after '='.
std::pair<int, std::string_view> ParseRecordPair(std::string_view text, std::string_view form) {
  // Only the first '=' splits, so "3=AA" gives record 3 and "AA". The record number must lie in
  // 1..1000000.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    throw OptionError("'" + std::string(text) + "' is not " + std::string(form));
  }
  return {ParseNumber(text.substr(0, equals), 1, MaxRecord), text.substr(equals + 1)};
}

void AddRecordReply(SimOptions& options, std::string_view text) {
  const auto [record, reply] = ParseRecordPair(text, "K=HEX or K=none");
  // A repeated K replaces the earlier entry. A stored nullopt ('none') means no reply, which
  // differs from an absent K.
  options.recordReplies[record] = ParseReply(reply);
}

void AddStrayInRecord(SimOptions& options, std::string_view text) {
  const auto [record, value] = ParseRecordPair(text, "K=HEX");
  const auto byte = ParseReply(value);
  // ParseReply maps 'none' to nullopt, but a stray byte needs an actual byte, so 'none' is refused
  // here.
  if (!byte) {
    throw OptionError("'" + std::string(value) + "' is not a hex byte");
  }
  options.strayInRecord[record] = *byte;
}

// "MS", or "next": held back until the host's next byte.
void SetProbeReplyDelay(SimOptions& options, std::string_view text) {
  // Both fields are rewritten on every use, so the last --probe-reply-delay wins: "next" clears an
  // earlier delay, and a number clears "next".
  options.probeReplyOnNextByte = text == "next";
  options.probeReplyDelayMs.reset();
  if (!options.probeReplyOnNextByte) {
    options.probeReplyDelayMs = ParseNumber(text, 0, MaxDelayMs);
  }
}

using Apply = std::function<void(SimOptions&, std::string_view)>;

// These factories wrap a pointer to a member in a setter, so one table can hold setters for fields
// of different types.
Apply Text(std::string SimOptions::*field) {
  return [field](SimOptions& options, std::string_view value) { options.*field = value; };
}

template <typename Field>
Apply Number(Field SimOptions::*field, int min, int max) {
  // The parsed int is assigned to whatever type the field has; the bounds passed in keep it in
  // range.
  return [=](SimOptions& options, std::string_view value) { options.*field = ParseNumber(value, min, max); };
}

Apply Reply(std::optional<std::uint8_t> SimOptions::*field) {
  return [field](SimOptions& options, std::string_view value) { options.*field = ParseReply(value); };
}

// Options that take a value, by name.
const std::map<std::string, Apply, std::less<>>& ValueOptions() {
  // Built once, on first use. Bounds that start at 1 refuse zero for those options, while
  // --answer-probe accepts 0 and --kernel-stall allows up to 1024.
  static const std::map<std::string, Apply, std::less<>> options = {
      {"--link", Text(&SimOptions::linkPath)},
      {"--answer-probe", Number(&SimOptions::answerProbe, 0, MaxRecord)},
      {"--probe-reply-delay", SetProbeReplyDelay},
      {"--sync-reply", Reply(&SimOptions::syncReply)},
      {"--kernel-stall", Number(&SimOptions::kernelStall, 0, static_cast<int>(protocol::KernelSize))},
      {"--erase-reply", Reply(&SimOptions::eraseReply)},
      {"--erase-delay", Number(&SimOptions::eraseDelayMs, 0, MaxDelayMs)},
      {"--stray-byte", Reply(&SimOptions::strayByte)},
      {"--stray-byte-in-record", AddStrayInRecord},
      {"--record-reply", AddRecordReply},
      {"--double-ack", Number(&SimOptions::doubleAckGapMs, 0, MaxDelayMs)},
      {"--hangup-after-record", Number(&SimOptions::hangupAfterRecord, 1, MaxRecord)},
      {"--reply-delay", Number(&SimOptions::replyDelayMs, 0, MaxDelayMs)},
      {"--baud", Number(&SimOptions::baud, 1, MaxBaud)},
      {"--kernel-out", Text(&SimOptions::kernelOut)},
      {"--image-out", Text(&SimOptions::imageOut)},
      {"--wire-out", Text(&SimOptions::wireOut)},
      {"--idle-reset", Number(&SimOptions::idleResetMs, 1, MaxDelayMs)},
      {"--boards", Number(&SimOptions::boards, 1, MaxRecord)},
      {"--take-out", Number(&SimOptions::takeOutMs, 1, MaxDelayMs)},
  };
  return options;
}

// Handles a flag; false if `name` is not one.
bool ApplyFlag(CommandLine& line, std::string_view name) {
  // Flags take no value and may be given more than once.
  if (name == "--once") {
    line.options.once = true;
  } else if (name == "--number-files") {
    line.options.numberFiles = true;
  } else if (name == "--quiet") {
    line.options.quiet = true;
  } else if (name == "--help" || name == "-h") {
    line.showHelp = true;
  } else if (name == "--version") {
    line.showVersion = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// An absent record number yields ACK. A present entry may hold nullopt, meaning the device sends
// no reply.
std::optional<std::uint8_t> SimOptions::RecordReply(int k) const {
  const auto found = recordReplies.find(k);
  return found == recordReplies.end() ? std::optional<std::uint8_t>(protocol::Ack) : found->second;
}

CommandLine ParseSimOptions(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto equals = arg.find('=');
    // Without '=', `substr(0, npos)` keeps the whole argument as the name.
    const std::string_view name = arg.substr(0, equals);
    // The flag path is skipped when '=' is present, so "--once=1" falls to the table lookup and is
    // reported as unknown.
    if (equals == std::string_view::npos && ApplyFlag(line, name)) {
      continue;
    }
    const auto option = ValueOptions().find(name);
    if (option == ValueOptions().end()) {
      throw OptionError("unknown option '" + std::string(arg) + "'");
    }
    // A value option given last, without '=', has no following argument to take.
    if (equals == std::string_view::npos && i + 1 == args.size()) {
      throw OptionError(std::string(name) + ": missing value");
    }
    // "--baud 9600" and "--baud=9600" are equivalent. In the first form the next argument is
    // consumed as the value even if it begins with "--".
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view(args[++i]) : arg.substr(equals + 1);
    try {
      option->second(line.options, value);
    } catch (const OptionError& error) {
      // The option's name prefixes the setter's message, e.g. "--baud: 0 is outside 1..4000000".
      throw OptionError(std::string(name) + ": " + error.what());
    }
  }
  return line;
}

// This text is fixed, so it must be kept in step by hand with ValueOptions and ApplyFlag.
std::string SimUsage() {
  return R"(Usage: qvr-sim [options]
Simulates a QVR-family device on a pseudo-terminal. Prints one line,
"qvr-sim: device on /dev/pts/N", then serves download sessions on it.

  --link PATH              also make symlink PATH -> the pty (removed at exit)
  --answer-probe N         answer only the Nth probe (default 1; 0 = never)
  --probe-reply-delay MS|next
                           send each probe reply MS after the probe came, while
                           serving the host on; 'next': only when the host's
                           next byte comes, so every reply misses the host's wait
  --sync-reply HEX|none    reply to the sync byte 0x55 (default AA)
  --kernel-stall N         stop answering after N kernel bytes
  --erase-reply HEX|none   erase result after the kernel (default AA)
  --erase-delay MS         wait before the erase result (default 0)
  --stray-byte HEX         send HEX unasked together with the erase result, as a
                           noisy line might
  --stray-byte-in-record K=HEX
                           send HEX unasked once the ':' of data record K has
                           come, while the rest of the record is on its way;
                           repeatable
  --record-reply K=HEX|K=none
                           reply to data record K, 1-based (default 06 = ACK);
                           repeatable
  --double-ack MS          send every ACK twice, the second MS after the first
                           (0: both at once)
  --hangup-after-record K  drop the line after receiving record K, then exit 1
  --reply-delay MS         wait before every reply byte (default 0)
  --baud RATE              pace the line like a real one at RATE baud, 10 bits
                           a byte: each byte either way takes its line time
                           after the one before it (default: no pacing)
  --kernel-out FILE        write the kernel bytes received
  --image-out FILE         write the 32768-byte image received (FF = untouched)
  --wire-out FILE          write every byte received from the host, raw
                           (files are rewritten at the end of each session)
  --number-files           add the session's number to each file's name
                           (FILE.1, FILE.2, ...), so that every session, a
                           board at a station, keeps its own
  --once                   exit after one session: 0 if it was good (the host
                           reached the end record with every record valid, and
                           the device answered everything as a working device
                           does), 1 otherwise
  --idle-reset MS          end a session after MS of host silence (default
                           15000, longer than the host's longest wait)
  --boards N               N boards go through the fixture one after another
                           (default 1): after each session that reached the
                           end record but the last, the board is taken out and
                           nothing answers the host for --take-out MS; then
                           the next board is in. The last board stays in and
                           answers probes, as a board still in bootstrap mode
  --take-out MS            how long the fixture stands empty between two
                           boards (default 3000)
  --quiet                  log only problems, not each phase
  --help                   show this text
  --version                show the version
)";
}

}  // namespace qvr::sim
