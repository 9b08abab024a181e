// Whole sessions with the simulated device, through a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "common/FileDescriptor.h"
#include "sim/DeviceSimulator.h"
#include "sim/Protocol.h"
#include "sim/Pty.h"
#include "sim/tests/HostRecords.h"

namespace qvr::sim {
namespace {

using namespace std::chrono_literals;

// The downloader's side of the line, with plain POSIX calls.
class Host {
 public:
  // O_NONBLOCK keeps the one-byte read after poll from ever blocking. O_NOCTTY stops the pty slave
  // from becoming the test's controlling terminal. A constructor cannot use ASSERT, so a failed
  // open is only recorded.
  explicit Host(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (!fd_.IsOpen()) {
      ADD_FAILURE() << "open " << path;
    }
  }

  void Send(const Bytes& bytes) {
    // ASSERT leaves Send at once on a short write, so sent_ only collects bytes that went out in
    // full. Tests compare sent_ with the session's wire capture.
    ASSERT_EQ(::write(fd_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  }
  void Send(std::uint8_t byte) { Send(Bytes{byte}); }
  void Send(std::string_view text) { Send(AsBytes(text)); }

  // Waits at most timeout for one readable byte. A timeout or a read that yields no byte gives
  // nullopt.
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout = 2s) {
    pollfd entry{fd_.Get(), POLLIN, 0};
    std::uint8_t byte = 0;
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) == 1 && ::read(fd_.Get(), &byte, 1) == 1) {
      return byte;
    }
    return std::nullopt;
  }

  // Sends one byte and checks the device's answer (nullopt: no answer).
  void Exchange(std::uint8_t byte, std::optional<std::uint8_t> answer) {
    Send(byte);
    // Expected silence is confirmed with a short 150 ms wait, which keeps the many no-answer
    // checks fast. A wanted answer gets 2 s.
    EXPECT_EQ(Receive(answer ? 2000ms : 150ms), answer) << "after sending " << HexByte(byte);
  }

  // After the probe and sync exchanges, 0x04 and then 0x00 are each expected back unchanged.
  void Handshake() {
    Exchange(protocol::Probe, protocol::ProbeReply);
    Exchange(protocol::SyncRequest, protocol::DeviceOk);
    Exchange(0x04, 0x04);
    Exchange(0x00, 0x00);
  }

  // Sends the kernel, each byte echoed, and expects the erase result.
  void Kernel(std::size_t echoed = protocol::KernelSize,
              std::optional<std::uint8_t> erase = protocol::DeviceOk) {
    for (std::size_t i = 0; i < protocol::KernelSize; ++i) {
      // Kernel byte i is i*7 truncated to 8 bits. Byte 5 is 35, and byte 37 is 259 - 256 = 3.
      const auto byte = static_cast<std::uint8_t>(i * 7);
      if (i >= echoed) {
        // Only the first unechoed byte goes out, and the method returns without checking the erase
        // result. With echoed = 10, the eleventh byte is the one left unanswered.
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
    // True only when poll reports POLLHUP within 2 s and a read then gives end of file or an
    // error, that is, when the device side has closed the line.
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
  // result_ is declared before thread_, so the promise exists before the thread starts. Members
  // are destroyed in reverse order, so the jthread requests stop and joins before the promise goes
  // away.
  SimThread(const DeviceSimulator& simulator, Pty& pty)
      : thread_([&simulator, &pty, this](std::stop_token stop) {
          result_.set_value(simulator.RunSession(pty, stop));
        }) {}

  SessionResult Finish(std::chrono::milliseconds limit = 5s) {
    // get_future may be called only once, so Finish is used at most once per SimThread. After a
    // timeout it requests stop and then blocks in get until the session returns.
    auto future = result_.get_future();
    if (future.wait_for(limit) != std::future_status::ready) {
      ADD_FAILURE() << "session did not end in time";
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
  const DeviceSimulator simulator(ParseSimOptions({"--quiet"}).options, log);
  Pty pty;
  Host host(pty.SlavePath());
  SimThread sim(simulator, pty);

  host.Handshake();
  host.Kernel();
  host.Record(0x0000);
  host.Record(0x0180);
  host.Send(EndRecordLine);
  const SessionResult result = sim.Finish();

  // With --quiet and a faultless host the device logs nothing. The log text only shows up in
  // failure messages.
  EXPECT_TRUE(result.Ok()) << log.str();
  EXPECT_EQ(result.phase, SessionPhase::End);
  EXPECT_EQ(result.probesSeen, 1);
  EXPECT_EQ(result.recordsReceived, 2);
  EXPECT_EQ(result.wire, host.Sent());
  ASSERT_EQ(result.kernel.size(), protocol::KernelSize);
  EXPECT_EQ(result.kernel[5], 35);
  // Unwritten image bytes stay 0xFF. DataRecord seeds block data with address >> 7, so the record
  // at 0x0180 carries BlockData(3).
  Bytes image(protocol::ImageSize, 0xFF);
  std::ranges::copy(BlockData(0), image.begin());
  std::ranges::copy(BlockData(3), image.begin() + 0x180);
  EXPECT_EQ(result.image, image);
  EXPECT_EQ(log.str(), "");
}

// One scripted session: the device arguments, the host's part, and the expected end, probe count,
// record count, violation substrings and fault.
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
       // With --answer-probe 3 the first two probes get no answer. The third, sent by Handshake,
       // is answered, so three probes are counted.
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
    {"host sends while the device erases",
     {"--erase-delay", "300"},
     [](Host& h) {
       h.Handshake();
       for (std::size_t i = 0; i < protocol::KernelSize; ++i) h.Exchange(0x11, 0x11);
       // The record goes out during the 300 ms erase. The device still sends the erase result and
       // then ACK, but it records the early record as a violation.
       h.Send(DataRecord(0));
       EXPECT_EQ(h.Receive(), protocol::DeviceOk) << "erase result";
       EXPECT_EQ(h.Receive(), protocol::Ack);
       h.Send(EndRecordLine);
     },
     SessionEnd::EndRecord,
     1,
     1,
     {"while the device was still erasing"}},
    {"probe during sync starts over",
     {},
     [](Host& h) {
       // The answered probe is followed by another probe from Handshake instead of the sync
       // request. The device starts over, counts two probes and completes the download.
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
       // Record 2 gets 0x15 as configured. The host stopping there is correct, so only the
       // device's fault is expected, with no violation.
       h.Record(0x0080, 0x15);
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
       // Record 1 goes unanswered. Sending record 2 then counts both as a host violation and as
       // the device's own fault.
       h.Record(0x0000, std::nullopt);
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
       h.Record(0x0080);
       auto bad = DataRecord(0x0200);
       // Offset 100 lies in the data field, so the lower-case digit spoils record 3. Receive takes
       // whatever answer comes without checking it, and the end record follows with a CR only.
       bad[100] = 'b';
       h.Send(bad);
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
       // Ten kernel bytes are echoed and the eleventh meets silence. After 300 ms of idle line the
       // session ends by reset.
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
       // In next-byte mode each probe reply is held until the host's following byte. The second
       // probe releases the first reply, and the sync request releases the second reply ahead of
       // DeviceOk.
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
       h.Exchange(0x00, std::nullopt);
       // The reply, 400 ms late, arrives after Exchange's 150 ms silence check but within
       // Receive's 2 s.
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
       // The stray byte follows the erase result, before any record is sent.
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
       // The stray byte goes out once record 2's ':' arrives, so it is read where the answer is
       // expected. The real ACK follows.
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
       // With a gap of 0, the second ACK comes straight after the first.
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
       // No answer is awaited here. The device hangs up after record 2, which also closes the pty
       // checked at the end of the loop.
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
    // A session is Ok only when it ended on the end record with no violations and no fault.
    EXPECT_EQ(result.Ok(), c.end == SessionEnd::EndRecord && c.violations.empty() && c.fault == nullptr);
    // ASSERT ends this case before the index loop below could read past the result's violations.
    ASSERT_EQ(result.violations.size(), c.violations.size()) << log.str();
    for (std::size_t i = 0; i < c.violations.size(); ++i) {
      EXPECT_NE(result.violations[i].find(c.violations[i]), std::string::npos) << result.violations[i];
    }
    EXPECT_EQ(pty.IsOpen(), c.end != SessionEnd::HungUp);
  }
}

// Only lower bounds: a paced device may be late on a busy machine, never early.
TEST(DeviceSession, PacedLineGivesEachByteItsTimeOnTheLine) {
  using Clock = std::chrono::steady_clock;
  constexpr int baud = 38400;
  // Ten bit times per byte, about 260 µs at 38400 baud.
  const auto byteTime = std::chrono::duration_cast<Clock::duration>(10s) / baud;
  std::ostringstream log;
  const DeviceSimulator simulator(ParseSimOptions({"--quiet", "--baud", std::to_string(baud)}).options, log);
  Pty pty;
  Host host(pty.SlavePath());
  SimThread sim(simulator, pty);

  // Four exchanges: each byte crosses the line, then its answer does.
  auto start = Clock::now();
  host.Handshake();
  // Four bytes sent and four answered take at least eight byte times.
  EXPECT_GE(Clock::now() - start, 8 * byteTime);
  host.Kernel();
  // The record's bytes queue behind one another; the answer follows the last.
  start = Clock::now();
  host.Record(0x0000);
  // Every byte of the record plus its one-byte answer must each take at least one byte time.
  EXPECT_GE(Clock::now() - start, static_cast<int>(protocol::DataRecordSize + 1) * byteTime);
  host.Send(EndRecordLine);

  EXPECT_TRUE(sim.Finish().Ok()) << log.str();
}

TEST(DeviceSession, StopEndsAWaitingSessionPromptly) {
  std::ostringstream log;
  // Default options and no host leave the session waiting for a probe. A stop 50 ms in must end it
  // within 1 s, with the session ending as Stopped.
  const DeviceSimulator simulator(SimOptions{}, log);
  Pty pty;
  std::promise<SessionResult> done;
  std::jthread thread([&](std::stop_token stop) { done.set_value(simulator.RunSession(pty, stop)); });
  std::this_thread::sleep_for(50ms);
  thread.request_stop();
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(future.get().end, SessionEnd::Stopped);
}

}  // namespace
}  // namespace qvr::sim
