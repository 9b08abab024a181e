/*
 * Unit tests for the record checker and option parser come first, then whole device sessions. In a
 * session, a Host drives the slave end of a Pty with raw POSIX calls while SimThread runs
 * DeviceSimulator::RunSession on the same Pty in a jthread and hands back its SessionResult
 * through a promise. Records are built here from the host's rules, apart from RecordCheck, so the
 * checker and the simulator are judged against an encoding they did not produce. Each session test
 * builds the Pty, the Host and the SimThread in that order, runs its host script, and calls Finish
 * once; the result's wire bytes must equal everything the Host sent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <numeric>
#include <sstream>
#include <thread>

#include "DeviceSimulator.h"
#include "Protocol.h"
#include "Pty.h"
#include "RecordCheck.h"
#include "SimOptions.h"
#include "FileDescriptor.h"

namespace qvr::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// ---- Intel HEX data records, built the way the host must build them ----

std::string HexByte(unsigned value) {
  char text[3];
  // Masking to the low byte lets callers pass wider values, such as a full address or 0x100, which
  // prints as "00".
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// A record with the given header fields and data, and the right checksum.
std::string EncodeRecord(unsigned length, unsigned address, unsigned type, const Bytes& data) {
  // The checksum is the two's complement of the low byte of all header and data bytes. For
  // DataRecord(0): 0x80 + 0 + 0 + 0 + (0 + 1 + ... + 127 = 0x1FC0) = 0x2040, whose low byte 0x40
  // gives 0x100 - 0x40 = 0xC0, the value the bad-checksum case expects.
  unsigned sum = length + (address >> 8) + (address & 0xFF) + type;
  std::string text = ":" + HexByte(length) + HexByte(address >> 8) + HexByte(address) + HexByte(type);
  for (const std::uint8_t byte : data) {
    text += HexByte(byte);
    sum += byte;
  }
  // A record with 128 data bytes is one colon, 8 header digits, 256 data digits, 2 checksum digits
  // and CR: 268 characters, with the checksum at offsets 265 and 266 and CR at 267.
  return text + HexByte(0x100 - (sum & 0xFF)) + "\r";
}

Bytes BlockData(unsigned seed) {
  Bytes data(protocol::RecordDataSize);
  // The bytes count up from the seed and wrap at 256, so blocks with different seeds carry
  // different data.
  std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(seed));
  return data;
}

// The seed is the block index: address 0x0180 gives block 3, whose data runs 3, 4, ... 130.
std::string DataRecord(unsigned address) { return EncodeRecord(0x80, address, 0, BlockData(address >> 7)); }

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The end record with CR LF, as a host sends it; the bad-records case sends CR alone to provoke a
// violation.
const std::string EndRecordLine = std::string(protocol::EndRecord) + "\r\n";

// ---- RecordCheck ----

std::string WithByte(std::string line, std::size_t offset, char byte) {
  line[offset] = byte;
  return line;
}

struct RecordCase {
  const char* name;
  std::function<std::string()> line;
  const char* problem;  // substring of the single expected problem; nullptr: valid
};

// Each case breaks one thing in an otherwise valid record. Data digits start at offset 9, so
// offset 12 is the second digit of data byte 1 and offset 20 that of data byte 5. The too-short
// case puts 127 bytes under a length of 0x80, giving 266 characters.
const RecordCase RecordCases[] = {
    {"valid", [] { return DataRecord(0x7F80); }, nullptr},
    {"lower-case digit", [] { return WithByte(DataRecord(0x0100), 12, 'a'); },
     "lower-case hex digit 0x61 at offset 12"},
    {"non-hex digit", [] { return WithByte(DataRecord(0x0100), 20, 'G'); }, "non-hex byte 0x47 at offset 20"},
    {"bad checksum", [] { return WithByte(DataRecord(0), 266, 'E'); }, "checksum 0xCE, expected 0xC0"},
    {"length 7F", [] { return EncodeRecord(0x7F, 0, 0, BlockData(0)); }, "length 0x7F, expected 0x80"},
    {"type 01", [] { return EncodeRecord(0x80, 0, 1, BlockData(0)); }, "type 0x01, expected 0x00"},
    {"unaligned address", [] { return EncodeRecord(0x80, 0x0040, 0, BlockData(0)); },
     "not a multiple of 0x80"},
    {"address past image", [] { return EncodeRecord(0x80, 0x8000, 0, BlockData(0)); }, "past the last block"},
    {"LF instead of CR", [] { return WithByte(DataRecord(0), 267, '\n'); }, "instead of CR"},
    {"missing colon", [] { return WithByte(DataRecord(0), 0, ';'); }, "instead of ':'"},
    {"too short", [] { return EncodeRecord(0x80, 0, 0, Bytes(127)); }, "266 bytes, expected 268"},
};

TEST(RecordCheck, ReportsEachKindOfDefect) {
  for (const RecordCase& c : RecordCases) {
    SCOPED_TRACE(c.name);
    const RecordCheck check = CheckDataRecord(AsBytes(c.line()));
    if (c.problem == nullptr) {
      EXPECT_TRUE(check.Valid()) << check.problems.front();
      continue;
    }
    // ASSERT returns from the test, so a case with the wrong count of problems also skips every
    // case after it.
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_NE(check.problems.front().find(c.problem), std::string::npos) << check.problems.front();
  }
}

TEST(RecordCheck, DecodesAddressAndData) {
  const RecordCheck check = CheckDataRecord(AsBytes(DataRecord(0x1280)));
  ASSERT_TRUE(check.Valid());
  EXPECT_EQ(check.address, 0x1280);
  // The data comes back as decoded bytes, not hex text: block 0x1280 >> 7 = 37 starts at 37.
  EXPECT_TRUE(std::ranges::equal(check.data, BlockData(0x1280 >> 7)));
}

TEST(RecordCheck, RecognisesOnlyTheExactEndRecord) {
  // Only the exact upper-case end record with its CR counts; lower case, a missing CR or a wrong
  // checksum is rejected.
  EXPECT_TRUE(IsEndRecord(AsBytes(":00000001FF\r")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001ff\r")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001FF")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001FE\r")));
}

// ---- Option parsing ----

struct GoodOptionsCase {
  std::vector<std::string> args;
  std::function<bool(const SimOptions&)> holds;
};

TEST(SimOptionsParsing, AcceptsEveryOption) {
  const GoodOptionsCase cases[] = {
      {{},
       [](const SimOptions& o) {
         // The defaults this test pins: the probe answered at once, sync and erase replies of
         // 0xAA, a 15000 ms idle reset, and Ack for any record without a reply of its own.
         return o.answerProbe == 1 && o.syncReply == 0xAA && o.eraseReply == 0xAA && !o.kernelStall &&
                o.idleResetMs == 15000 && o.RecordReply(7) == protocol::Ack && !o.once && !o.quiet &&
                !o.probeReplyDelayMs && !o.probeReplyOnNextByte && o.strayInRecord.empty() &&
                !o.doubleAckGapMs;
       }},
      {{"--answer-probe", "0"}, [](const SimOptions& o) { return o.answerProbe == 0; }},
      {{"--probe-reply-delay", "1050"},
       [](const SimOptions& o) { return o.probeReplyDelayMs == 1050 && !o.probeReplyOnNextByte; }},
      {{"--probe-reply-delay=next"},
       [](const SimOptions& o) { return !o.probeReplyDelayMs && o.probeReplyOnNextByte; }},
      {{"--stray-byte-in-record", "2=06", "--stray-byte-in-record=5=0x15"},
       [](const SimOptions& o) {
         // Both "--opt VALUE" and "--opt=VALUE" forms are accepted, and entries accumulate in a
         // map keyed by record number. The hex value may carry a 0x prefix.
         return o.strayInRecord == std::map<int, std::uint8_t>{{2, 0x06}, {5, 0x15}};
       }},
      {{"--double-ack", "0"}, [](const SimOptions& o) { return o.doubleAckGapMs == 0; }},
      {{"--double-ack", "2"}, [](const SimOptions& o) { return o.doubleAckGapMs == 2; }},
      {{"--sync-reply=none"}, [](const SimOptions& o) { return !o.syncReply; }},
      {{"--sync-reply", "0x5a"}, [](const SimOptions& o) { return o.syncReply == 0x5A; }},
      {{"--kernel-stall", "100"}, [](const SimOptions& o) { return o.kernelStall == 100u; }},
      {{"--erase-reply", "15", "--erase-delay", "250"},
       [](const SimOptions& o) { return o.eraseReply == 0x15 && o.eraseDelayMs == 250; }},
      {{"--record-reply", "3=15", "--record-reply=5=none"},
       [](const SimOptions& o) {
         // Record 4 has no entry of its own, so RecordReply falls back to Ack; "none" leaves the
         // reply empty.
         return o.RecordReply(3) == 0x15 && !o.RecordReply(5) && o.RecordReply(4) == protocol::Ack;
       }},
      {{"--hangup-after-record", "2", "--reply-delay", "5"},
       [](const SimOptions& o) { return o.hangupAfterRecord == 2 && o.replyDelayMs == 5; }},
      {{"--baud", "9600"}, [](const SimOptions& o) { return o.baud == 9600; }},
      {{"--kernel-out", "k", "--image-out", "i", "--wire-out", "w", "--link", "/tmp/l"},
       [](const SimOptions& o) {
         return o.kernelOut == "k" && o.imageOut == "i" && o.wireOut == "w" && o.linkPath == "/tmp/l";
       }},
      {{"--once", "--quiet", "--idle-reset", "500"},
       [](const SimOptions& o) { return o.once && o.quiet && o.idleResetMs == 500; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_TRUE(c.holds(ParseSimOptions(c.args).options));
  }
  EXPECT_TRUE(ParseSimOptions({"--help"}).showHelp);
  EXPECT_TRUE(ParseSimOptions({"--version"}).showVersion);
}

TEST(SimOptionsParsing, RejectsBadInputNamingTheOption) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--answer-probe"}, "--answer-probe: missing value"},
      {{"--answer-probe", "x"}, "--answer-probe: 'x' is not a number"},
      {{"--answer-probe", "-1"}, "--answer-probe: -1 is outside"},
      {{"--kernel-stall", "1025"}, "--kernel-stall: 1025 is outside"},
      {{"--sync-reply", "100"}, "--sync-reply: '100' is not a hex byte or 'none'"},
      {{"--erase-reply", "zz"}, "--erase-reply: 'zz' is not a hex byte"},
      {{"--record-reply", "15"}, "--record-reply: '15' is not K=HEX or K=none"},
      {{"--record-reply", "0=15"}, "--record-reply: 0 is outside"},
      {{"--idle-reset", "0"}, "--idle-reset: 0 is outside"},
      {{"--baud", "0"}, "--baud: 0 is outside"},
      {{"--probe-reply-delay", "later"}, "--probe-reply-delay: 'later' is not a number"},
      {{"--stray-byte-in-record", "06"}, "--stray-byte-in-record: '06' is not K=HEX"},
      {{"--stray-byte-in-record", "1=none"}, "--stray-byte-in-record: 'none' is not a hex byte"},
      {{"--double-ack", "-1"}, "--double-ack: -1 is outside"},
      {{"--once=1"}, "unknown option '--once=1'"},
  };
  // Each input must throw OptionError with a message naming the option. A parse that returns adds
  // a failure, and an exception of any other type escapes and fails the whole test.
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    try {
      ParseSimOptions(args);
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

// ---- Whole sessions over a pty ----

// The downloader's side of the line, with plain POSIX calls.
class Host {
 public:
  // O_NOCTTY keeps the pty from becoming this process's controlling terminal. O_NONBLOCK lets
  // Receive and LineDropped wait through poll with a timeout instead of a blocking read. A failed
  // open is only recorded as a failure.
  explicit Host(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (!fd_.IsOpen()) {
      ADD_FAILURE() << "open " << path;
    }
  }

  void Send(const Bytes& bytes) {
    // On a short write, ASSERT returns from Send before the bytes reach sent_, so the wire
    // comparison fails as well.
    ASSERT_EQ(::write(fd_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  }
  void Send(std::uint8_t byte) { Send(Bytes{byte}); }
  void Send(std::string_view text) { Send(AsBytes(text)); }

  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout = 2s) {
    pollfd entry{fd_.Get(), POLLIN, 0};
    std::uint8_t byte = 0;
    // Nothing is returned on a timeout, on a poll error, or when the line has hung up and read
    // yields no byte.
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) == 1 && ::read(fd_.Get(), &byte, 1) == 1) {
      return byte;
    }
    return std::nullopt;
  }

  // Sends one byte and checks the device's answer (nullopt: no answer).
  void Exchange(std::uint8_t byte, std::optional<std::uint8_t> answer) {
    Send(byte);
    // Silence can only be checked for a while: 150 ms keeps the tests quick, while an expected
    // answer gets 2 s.
    EXPECT_EQ(Receive(answer ? 2000ms : 150ms), answer) << "after sending " << HexByte(byte);
  }

  void Handshake() {
    // Four exchanges, each checked against the byte the device should send back: the probe reply,
    // DeviceOk, then the last two bytes echoed.
    Exchange(protocol::Probe, protocol::ProbeReply);
    Exchange(protocol::SyncRequest, protocol::DeviceOk);
    Exchange(0x04, 0x04);
    Exchange(0x00, 0x00);
  }

  // Sends the kernel, each byte echoed, and expects the erase result.
  void Kernel(std::size_t echoed = protocol::KernelSize,
              std::optional<std::uint8_t> erase = protocol::DeviceOk) {
    for (std::size_t i = 0; i < protocol::KernelSize; ++i) {
      // Kernel byte i is i * 7 truncated to a byte, so byte 5 is 35, as the download test checks.
      const auto byte = static_cast<std::uint8_t>(i * 7);
      // With echoed = 10, bytes 0 to 9 are exchanged, byte 10 (value 70) is sent without waiting,
      // and the erase result goes unchecked.
      if (i >= echoed) {
        return Send(byte);  // the device has gone quiet; stop waiting on it
      }
      Exchange(byte, byte);
    }
    EXPECT_EQ(Receive(erase ? 2000ms : 150ms), erase) << "erase result";
  }

  void Record(unsigned address, std::optional<std::uint8_t> answer = protocol::Ack) {
    Send(DataRecord(address));
    EXPECT_EQ(Receive(answer ? 2000ms : 150ms), answer) << "record at " << address;
  }

  bool LineDropped() {
    pollfd entry{fd_.Get(), POLLIN, 0};
    std::uint8_t byte = 0;
    // True only if poll reports POLLHUP within 2 s and the read then yields no byte; a pending
    // byte makes it false.
    return ::poll(&entry, 1, 2000) == 1 && (entry.revents & POLLHUP) != 0 && ::read(fd_.Get(), &byte, 1) <= 0;
  }

  const Bytes& Sent() const { return sent_; }

 private:
  FileDescriptor fd_;
  Bytes sent_;
};

// Runs one device session on `pty` in a thread; Finish() bounds the wait.
class SimThread {
 public:
  SimThread(const DeviceSimulator& simulator, Pty& pty)
      : thread_([&simulator, &pty, this](std::stop_token stop) {
          result_.set_value(simulator.RunSession(pty, stop));
        }) {}

  SessionResult Finish(std::chrono::milliseconds limit = 5s) {
    auto future = result_.get_future();
    if (future.wait_for(limit) != std::future_status::ready) {
      ADD_FAILURE() << "session did not end in time";
      // After the stop request, get() still waits without limit, so this relies on RunSession
      // returning once stop is asked. get_future may be called only once, so Finish is called once
      // per SimThread.
      thread_.request_stop();
    }
    return future.get();
  }

 private:
  std::promise<SessionResult> result_;
  std::jthread thread_;
};

TEST(DeviceSession, CorrectDownloadIsReceivedExactly) {
  std::ostringstream log;
  // --quiet keeps the log empty on success, which the last check requires.
  const DeviceSimulator simulator(ParseSimOptions({"--quiet"}).options, log);
  Pty pty;
  Host host(pty.SlavePath());
  SimThread sim(simulator, pty);

  host.Handshake();
  host.Kernel();
  host.Record(0x0000);
  // Address 0x0180 skips blocks 1 and 2, which must stay 0xFF in the image.
  host.Record(0x0180);
  host.Send(EndRecordLine);
  const SessionResult result = sim.Finish();

  EXPECT_TRUE(result.Ok()) << log.str();
  EXPECT_EQ(result.phase, SessionPhase::End);
  EXPECT_EQ(result.probesSeen, 1);
  EXPECT_EQ(result.recordsReceived, 2);
  // The device's copy of the bytes it read must equal what the host wrote, byte for byte.
  EXPECT_EQ(result.wire, host.Sent());
  ASSERT_EQ(result.kernel.size(), protocol::KernelSize);
  EXPECT_EQ(result.kernel[5], 35);
  Bytes image(protocol::ImageSize, 0xFF);
  std::ranges::copy(BlockData(0), image.begin());
  std::ranges::copy(BlockData(3), image.begin() + 0x180);
  EXPECT_EQ(result.image, image);
  EXPECT_EQ(log.str(), "");
}

// host is the script run on the line; probes and records are the counts the session must report.
struct SessionCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(Host&)> host;
  SessionEnd end;
  int probes;
  int records;
  std::vector<std::string> violations;  // substrings, in order
  const char* fault = nullptr;          // substring of the device's fault; nullptr: none
};

const SessionCase SessionCases[] = {
    {"third probe answered",
     {"--answer-probe", "3"},
     [](Host& h) {
       // With --answer-probe 3, the first two probes get no reply. The probe inside Handshake is
       // the third and is answered, so three are counted.
       h.Exchange(0x00, std::nullopt);
       h.Exchange(0x00, std::nullopt);
       h.Handshake();
       h.Kernel();
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     3,
     0,
     {}},
    {"probe during sync starts over",
     {},
     [](Host& h) {
       // An answered probe is followed by a full Handshake, whose probe starts the sync over: two
       // probes and no violation.
       h.Exchange(0x00, 0x00);
       h.Handshake();
       h.Kernel();
       h.Record(0);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     2,
     1,
     {}},
    {"refused record, host stops",
     {"--record-reply", "2=15"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000);
       h.Record(0x0080, 0x15);
       // The host stops after the refusal and sends the end record, so the device's refusal is
       // reported as a fault and the host commits no violation.
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     2,
     {},
     "refused record 2 with 0x15"},
    {"data after unanswered record",
     {"--record-reply", "1=none"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000, std::nullopt);
       // Sending the next record without waiting out an unanswered one is a host violation.
       h.Record(0x0080);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     2,
     {"record 2: data record sent after unanswered record 1"},
     "did not answer record 1"},
    {"data after failed erase",
     {"--erase-reply", "00", "--erase-delay", "50"},
     [](Host& h) {
       h.Handshake();
       // The erase replies 0x00 after 50 ms, and Kernel is told to expect that byte.
       h.Kernel(protocol::KernelSize, 0x00);
       h.Record(0x0000);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     1,
     {"record 1: data record sent after erase failure 0x00"},
     "reported erase failure 0x00"},
    {"bad records",
     {"--idle-reset", "300"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0100);
       // 0x0080 after 0x0100 descends. Offset 100 is the second digit of data byte 45 of block 4,
       // made a lower-case 'b'. The end record then carries CR without LF. The bad record still
       // counts, giving three records and three violations in that order.
       h.Record(0x0080);
       auto bad = DataRecord(0x0200);
       bad[100] = 'b';
       h.Send(bad);
       // Drains whatever the device answers to the bad record, waiting up to 2 s.
       h.Receive();
       h.Send(std::string(protocol::EndRecord) + "\r");
     },
     SessionEnd::EndRecord,
     1,
     3,
     {"record 2: address 0x0080 does not ascend from 0x0100", "record 3: lower-case hex digit",
      "end record not followed by LF"}},
    {"kernel stall then idle reset",
     {"--kernel-stall", "10", "--idle-reset", "300"},
     [](Host& h) {
       h.Handshake();
       // After ten echoed bytes, the host sends one more and goes quiet; the 300 ms idle reset
       // ends the session as IdleReset.
       h.Kernel(10, std::nullopt);
     },
     SessionEnd::IdleReset,
     1,
     0,
     {},
     "stopped answering after 10 kernel bytes"},
    {"unanswered last record, host gives up",
     {"--record-reply", "2=none"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000);
       h.Record(0x0080, std::nullopt);
       // The host follows the silence with the end record, not data, so only the device's fault is
       // reported.
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     2,
     {},
     "did not answer record 2"},
    {"probe replies each one byte late",
     {"--probe-reply-delay", "next"},
     [](Host& h) {
       h.Exchange(0x00, std::nullopt);
       // Each probe reply waits for the host's next byte. The second 0x00 releases the first
       // reply, and the sync request releases the second, followed by DeviceOk.
       h.Exchange(0x00, 0x00);  // the reply to the first probe
       h.Send(protocol::SyncRequest);
       EXPECT_EQ(h.Receive(), 0x00) << "the reply to the second probe";
       EXPECT_EQ(h.Receive(), protocol::DeviceOk);
       h.Exchange(0x04, 0x04);
       h.Exchange(0x00, 0x00);
       h.Kernel();
       h.Record(0);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     2,
     1,
     {}},
    {"probe reply after a delay",
     {"--probe-reply-delay", "400"},
     [](Host& h) {
       // 400 ms exceeds Exchange's 150 ms silence check, so the reply arrives within the following
       // 2 s Receive.
       h.Exchange(0x00, std::nullopt);
       EXPECT_EQ(h.Receive(), 0x00) << "the late reply";
       h.Exchange(protocol::SyncRequest, protocol::DeviceOk);
       h.Exchange(0x04, 0x04);
       h.Exchange(0x00, 0x00);
       h.Kernel();
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     0,
     {}},
    {"stray byte with the erase result",
     {"--stray-byte", "06"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       // Arrives after the erase result, before any record is sent.
       EXPECT_EQ(h.Receive(), 0x06) << "the stray byte";
       h.Record(0);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     1,
     {},
     "sent 0x06 unasked after the erase result"},
    {"stray byte during a record",
     {"--stray-byte-in-record", "2=06"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000);
       // The stray byte is the first thing received during record 2, so Record checks it in place
       // of the answer.
       h.Record(0x0080, 0x06);  // the stray byte, sent while the record came in
       EXPECT_EQ(h.Receive(), protocol::Ack) << "the record's own answer";
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     2,
     {},
     "sent 0x06 unasked during record 2"},
    {"double acknowledgement",
     {"--double-ack", "0"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000);
       // With a zero gap, the second Ack follows the first at once.
       EXPECT_EQ(h.Receive(), protocol::Ack) << "the second acknowledgement";
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     1,
     {},
     "acknowledged record 1 twice"},
    {"hang-up after record",
     {"--hangup-after-record", "2"},
     [](Host& h) {
       h.Handshake();
       h.Kernel();
       h.Record(0x0000);
       // Record 2 gets no answer; the device hangs up instead, which LineDropped observes.
       h.Send(DataRecord(0x0080));
       EXPECT_TRUE(h.LineDropped());
     },
     SessionEnd::HungUp,
     1,
     2,
     {}},
};

TEST(DeviceSession, AnswersAndJudgesTheHostAsConfigured) {
  for (const SessionCase& c : SessionCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Every case runs quiet, so the log holds only what a failure streams.
    args.push_back("--quiet");
    std::ostringstream log;
    const DeviceSimulator simulator(ParseSimOptions(args).options, log);
    Pty pty;
    Host host(pty.SlavePath());
    SimThread sim(simulator, pty);
    c.host(host);
    const SessionResult result = sim.Finish();

    EXPECT_EQ(result.end, c.end) << log.str();
    EXPECT_EQ(result.probesSeen, c.probes);
    EXPECT_EQ(result.recordsReceived, c.records);
    EXPECT_EQ(result.wire, host.Sent());
    if (c.fault == nullptr) {
      EXPECT_EQ(result.deviceFault, "");
    } else {
      EXPECT_NE(result.deviceFault.find(c.fault), std::string::npos) << result.deviceFault;
    }
    // Ok holds exactly when the session reached the end record with no violation and no fault.
    EXPECT_EQ(result.Ok(), c.end == SessionEnd::EndRecord && c.violations.empty() && c.fault == nullptr);
    // On a count mismatch, ASSERT ends the test here and skips the later cases.
    ASSERT_EQ(result.violations.size(), c.violations.size()) << log.str();
    for (std::size_t i = 0; i < c.violations.size(); ++i) {
      EXPECT_NE(result.violations[i].find(c.violations[i]), std::string::npos) << result.violations[i];
    }
    // Only a hang-up closes the simulator's pty.
    EXPECT_EQ(pty.IsOpen(), c.end != SessionEnd::HungUp);
  }
}

// Only lower bounds: a paced device may be late on a busy machine, never early.
TEST(DeviceSession, PacedLineGivesEachByteItsTimeOnTheLine) {
  using Clock = std::chrono::steady_clock;
  constexpr int baud = 38400;
  // Ten bit times per byte: at 38400 baud, 10 s / 38400 = 260416 ns.
  const auto byteTime = std::chrono::duration_cast<Clock::duration>(10s) / baud;
  std::ostringstream log;
  const DeviceSimulator simulator(ParseSimOptions({"--quiet", "--baud", std::to_string(baud)}).options, log);
  Pty pty;
  Host host(pty.SlavePath());
  SimThread sim(simulator, pty);

  // Four exchanges: each byte crosses the line, then its answer does.
  auto start = Clock::now();
  host.Handshake();
  // Eight byte times, about 2.08 ms.
  EXPECT_GE(Clock::now() - start, 8 * byteTime);
  host.Kernel();
  // The record's bytes queue behind one another; the answer follows the last.
  start = Clock::now();
  host.Record(0x0000);
  // The record plus its one-byte answer: with the 268-character records the checks above expect,
  // 269 byte times, about 70 ms.
  EXPECT_GE(Clock::now() - start, static_cast<int>(protocol::DataRecordSize + 1) * byteTime);
  host.Send(EndRecordLine);

  EXPECT_TRUE(sim.Finish().Ok()) << log.str();
}

TEST(DeviceSession, StopEndsAWaitingSessionPromptly) {
  std::ostringstream log;
  // Default options and no host on the line: the session waits until stopped.
  const DeviceSimulator simulator(SimOptions{}, log);
  Pty pty;
  std::promise<SessionResult> done;
  // The promise is declared before the jthread, so it outlives the thread's join.
  std::jthread thread([&](std::stop_token stop) { done.set_value(simulator.RunSession(pty, stop)); });
  std::this_thread::sleep_for(50ms);
  thread.request_stop();
  auto future = done.get_future();
  // The session must end within 1 s of the stop request and report Stopped.
  ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(future.get().end, SessionEnd::Stopped);
}

}  // namespace
}  // namespace qvr::sim
