/*
 * Plays a device on a pseudo-terminal's master side for a host that downloads a program. A Session
 * reads the host's bytes one at a time through the phases probe, sync, kernel length, kernel, data
 * records and end record. It replies as SimOptions say and records notes, protocol violations and
 * the first device fault in a SessionResult. Options can make the device misbehave: late probe
 * replies, wrong sync or erase results, stray bytes, a kernel stall after which it stays silent,
 * double acknowledgements, refused records and a hang-up. Serve runs one session after another on
 * a pty, writes files for each session that saw host bytes, and leaves the fixture empty between
 * completed boards.
 */
#include "sim/DeviceSimulator.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <span>
#include <utility>

#include "sim/HexText.h"
#include "sim/HostLine.h"
#include "sim/Protocol.h"
#include "sim/RecordCheck.h"
#include "sim/SessionFiles.h"

namespace qvr::sim {

namespace {

using namespace protocol;

using Clock = std::chrono::steady_clock;

std::string ReplyText(std::optional<std::uint8_t> reply) { return reply ? HexText(*reply) : "no reply"; }

// A probe reply held back: until `due`, or without one until the host's next byte.
struct LateReply {
  // Without a due time, the reply waits for the host's next byte.
  std::optional<Clock::time_point> due;
};

// One session, fed byte by byte. Each phase has a handler; replies go out
// from inside the handlers so the host sees them in protocol order.
class Session {
 public:
  Session(const SimOptions& options, std::ostream& log, HostLine& line)
      : options_(options), log_(log), line_(line) {}

  // Each pass of the loop does one of two things. Either it handles a host byte, first sending the
  // late replies that byte releases, or, after a read timeout, it sends the late replies that fell
  // due. The idle reset happens only when a timeout brought no late reply. StopRequested from the
  // line ends the session as Stopped.
  SessionResult Run() {
    try {
      while (!end_) {
        const auto byte = line_.Read(ReadLimit());
        if (byte) {
          lastByte_ = Clock::now();
          SendLateReplies(true);
          OnByte(*byte);
        } else if (!SendLateReplies(false) && Clock::now() >= IdleResetAt()) {
          OnSilence();
        }
      }
    } catch (const StopRequested&) {
      end_ = SessionEnd::Stopped;
    }
    // Every way out of the loop sets end_, so this dereference always has a value.
    result_.end = *end_;
    return std::move(result_);
  }

 private:
  void OnByte(std::uint8_t byte) {
    // Every host byte goes onto the wire before its phase handles it, including bytes that turn
    // out to be violations.
    result_.wire.push_back(byte);
    switch (result_.phase) {
      case SessionPhase::Probe:
        OnProbe(byte);
        break;
      case SessionPhase::Sync:
        OnSync(byte);
        break;
      case SessionPhase::KernelLength:
        OnKernelLength(byte);
        break;
      case SessionPhase::Kernel:
        OnKernel(byte);
        break;
      case SessionPhase::Program:
        OnProgram(byte);
        break;
      case SessionPhase::End:
        OnAfterEndRecord(byte);
        break;
    }
  }

  // Until the idle reset, or the next late reply that falls due if sooner;
  // before the host's first byte there is no limit.
  std::optional<HostLine::Duration> ReadLimit() const {
    // lastByte_ gets a value in the same step that the first byte reaches the wire, so IdleResetAt
    // is called only once lastByte_ holds a value.
    if (result_.wire.empty()) {
      return std::nullopt;
    }
    auto until = IdleResetAt();
    if (!lateReplies_.empty() && lateReplies_.front().due) {
      until = std::min(until, *lateReplies_.front().due);
    }
    // The wait is rounded up to the line's unit and clamped at zero, so a time already past gives
    // a zero wait, not a negative one.
    return std::max(HostLine::Duration::zero(), std::chrono::ceil<HostLine::Duration>(until - Clock::now()));
  }

  Clock::time_point IdleResetAt() const { return *lastByte_ + HostLine::Duration(options_.idleResetMs); }

  // Sends the late replies now due, in order; false if there were none.
  bool SendLateReplies(bool hostByteCame) {
    bool sent = false;
    while (!lateReplies_.empty()) {
      const auto& due = lateReplies_.front().due;
      // A timed reply waits for its due time; an untimed one goes out only right after a host
      // byte. Replies leave in queue order, so an untimed reply at the front also holds back the
      // timed ones behind it.
      if (due ? Clock::now() < *due : !hostByteCame) {
        break;
      }
      lateReplies_.pop_front();
      Reply(ProbeReply);
      Note("late probe reply sent");
      sent = true;
    }
    return sent;
  }

  // The device erases meanwhile; late probe replies still go out when due.
  void PauseServingLateReplies(HostLine::Duration duration) {
    const auto end = Clock::now() + duration;
    // Due replies are sent before the first pause and after each one. Each pause ends at the next
    // due reply or at the end of the erase, whichever comes first. Replies that wait for a host
    // byte stay queued.
    for (SendLateReplies(false); Clock::now() < end; SendLateReplies(false)) {
      auto until = end;
      if (!lateReplies_.empty() && lateReplies_.front().due) {
        until = std::min(until, *lateReplies_.front().due);
      }
      line_.Pause(std::chrono::ceil<HostLine::Duration>(until - Clock::now()));
    }
  }

  void OnSilence() {
    // In the End phase, silence means the LF after the end record's CR never came. The session
    // still ends as EndRecord, with a violation noted.
    if (result_.phase == SessionPhase::End) {
      Violation("end record not followed by LF");
      end_ = SessionEnd::EndRecord;
      return;
    }
    Note("host silent for " + std::to_string(options_.idleResetMs) + " ms in phase " +
         std::string(PhaseName(result_.phase)) + "; session reset");
    end_ = SessionEnd::IdleReset;
  }

  void OnProbe(std::uint8_t byte) {
    // Bytes other than a probe are not counted toward answerProbe.
    if (byte != Probe) {
      Violation("byte " + HexText(byte) + " while waiting for a probe");
      return;
    }
    ++result_.probesSeen;
    // For example, with answerProbe at 3, the first two probes get no answer and the third does.
    if (result_.probesSeen == options_.answerProbe) {
      AnswerProbe();
    }
  }

  void AnswerProbe() {
    // probeReplyOnNextByte takes priority over a reply delay.
    if (options_.probeReplyOnNextByte) {
      lateReplies_.push_back({});
    } else if (options_.probeReplyDelayMs) {
      lateReplies_.push_back({Clock::now() + HostLine::Duration(*options_.probeReplyDelayMs)});
    } else {
      Reply(ProbeReply);
    }
    Note("probe " + std::to_string(result_.probesSeen) + " answered");
    // The phase moves to Sync as soon as the probe is answered, even when the reply itself is
    // still held back.
    result_.phase = SessionPhase::Sync;
  }

  void OnSync(std::uint8_t byte) {
    if (byte == Probe) {  // the host gave up on us and started over
      ++result_.probesSeen;
      // Each repeated probe during Sync is answered in the same way again, which may queue another
      // late reply.
      AnswerProbe();
      return;
    }
    if (byte != SyncRequest) {
      Violation("sync byte " + HexText(byte) + ", expected 0x55");
      return;
    }
    // A configured sync reply is sent even when it is not DeviceOk, and the fault is recorded as
    // well. The phase moves on in every case.
    if (options_.syncReply) {
      Reply(*options_.syncReply);
    }
    if (!options_.syncReply) {
      Fault("did not answer the sync byte");
    } else if (*options_.syncReply != DeviceOk) {
      Fault("answered the sync byte with " + HexText(*options_.syncReply));
    }
    Note("sync answered with " + ReplyText(options_.syncReply));
    result_.phase = SessionPhase::KernelLength;
  }

  void OnKernelLength(std::uint8_t byte) {
    // The first length byte is the high one and the second the low one. A wrong byte is noted but
    // still echoed, and after the second byte the phase moves on.
    const bool high = lengthBytes_++ == 0;
    const std::uint8_t expected = high ? KernelLengthHigh : KernelLengthLow;
    if (byte != expected) {
      Violation(std::string("kernel length ") + (high ? "high" : "low") + " byte " + HexText(byte) +
                ", expected " + HexText(expected));
    }
    Reply(byte);
    if (!high) {
      result_.phase = SessionPhase::Kernel;
    }
  }

  void OnKernel(std::uint8_t byte) {
    result_.kernel.push_back(byte);
    // With kernelStall at 10, bytes 1 to 10 are echoed. The 11th sets silent_ before its Reply, so
    // neither it nor anything after it gets a reply.
    if (!silent_ && options_.kernelStall && result_.kernel.size() > *options_.kernelStall) {
      Note("stalling: no more replies after " + std::to_string(*options_.kernelStall) + " kernel bytes");
      Fault("stopped answering after " + std::to_string(*options_.kernelStall) + " kernel bytes");
      silent_ = true;
    }
    Reply(byte);
    // Kernel bytes keep being collected while silent, so the phase still reaches Program after
    // KernelSize bytes.
    if (result_.kernel.size() == KernelSize) {
      OnKernelComplete();
    }
  }

  void OnKernelComplete() {
    Note("kernel received (" + std::to_string(KernelSize) + " bytes)");
    result_.phase = SessionPhase::Program;
    // A silent device sends no erase result, even when one is configured.
    const auto reply = silent_ ? std::nullopt : options_.eraseReply;
    if (!reply) {
      Fault("never sent the erase result");
      // After StopData, every data record that follows is a violation and none is copied into the
      // image.
      StopData("the erase result that never came");
      return;
    }
    // The erase delay is spent pausing, while timed late probe replies still go out.
    PauseServingLateReplies(HostLine::Duration(options_.eraseDelayMs));
    // A device erasing its memory hears nothing; what the host sent meanwhile is lost on a real one.
    if (line_.HasInput()) {
      Violation("the host sent more before the erase result, while the device was still erasing");
    }
    // The stray byte goes out in the same write, so the host finds it waiting
    // as soon as it has read the erase result.
    std::vector<std::uint8_t> bytes{*reply};
    if (options_.strayByte) {
      bytes.push_back(*options_.strayByte);
    }
    Reply(bytes);
    Note("erase result " + HexText(*reply) + " sent");
    if (options_.strayByte) {
      Note("stray byte " + HexText(*options_.strayByte) + " sent");
      Fault("sent " + HexText(*options_.strayByte) + " unasked after the erase result");
    }
    // A failing erase result is sent first; the fault and the data stop follow it.
    if (*reply != DeviceOk) {
      Fault("reported erase failure " + HexText(*reply));
      StopData("erase failure " + HexText(*reply));
    }
  }

  void OnProgram(std::uint8_t byte) {
    // Between records, only ':' starts a new one.
    if (record_.empty() && byte != ':') {
      // Report a run of stray bytes once, not byte by byte.
      if (!inStrayBytes_) {
        Violation("byte " + HexText(byte) + " after record " + std::to_string(result_.recordsReceived) +
                  ", expected ':'");
      }
      inStrayBytes_ = true;
      return;
    }
    inStrayBytes_ = false;
    record_.push_back(byte);
    if (record_.size() == 1) {
      OnRecordStart(result_.recordsReceived + 1);
    }
    // A record ends at CR or on reaching DataRecordSize bytes, whichever comes first.
    // std::exchange hands over the bytes and leaves record_ empty for the next ':'.
    if (byte == '\r' || record_.size() == DataRecordSize) {
      OnLine(std::exchange(record_, {}));
    }
  }

  // The stray byte leaves while the rest of record k is still on its way.
  void OnRecordStart(int k) {
    // k is one more than the data records so far. The byte goes out on the record's first ':', so
    // an entry for that number also fires when the end record starts.
    const auto stray = options_.strayInRecord.find(k);
    if (stray == options_.strayInRecord.end()) {
      return;
    }
    Reply(stray->second);
    Note("stray byte " + HexText(stray->second) + " sent during record " + std::to_string(k));
    Fault("sent " + HexText(stray->second) + " unasked during record " + std::to_string(k));
  }

  void OnLine(const std::vector<std::uint8_t>& line) {
    // The end record does not count in recordsReceived. Its LF is awaited in the End phase.
    if (IsEndRecord(line)) {
      Note("end record after " + std::to_string(result_.recordsReceived) + " data records");
      result_.phase = SessionPhase::End;
      return;
    }
    OnDataRecord(line);
  }

  void OnDataRecord(std::span<const std::uint8_t> line) {
    const int k = ++result_.recordsReceived;
    const RecordCheck check = CheckDataRecord(line);
    for (const auto& problem : check.problems) {
      RecordViolation(k, problem);
    }
    if (!dataStopReason_.empty()) {
      RecordViolation(k, "data record sent after " + dataStopReason_);
    }
    const bool ascending = CheckAscending(k, check.address);
    // Data reaches the image only from a valid record that has an address, ascends and comes
    // before any data stop.
    if (check.Valid() && ascending && dataStopReason_.empty()) {
      std::ranges::copy(check.data, result_.image.begin() + *check.address);
    }
    // The record that triggers the hang-up is still checked and possibly copied, but it gets no
    // reply.
    if (options_.hangupAfterRecord == k) {
      Note("hanging up after record " + std::to_string(k));
      end_ = SessionEnd::HungUp;
      return;
    }
    ReplyToRecord(k);
  }

  bool CheckAscending(int k, std::optional<std::uint16_t> address) {
    if (!address) {
      return false;
    }
    // The first record with an address always ascends, and the address is stored even when it does
    // not ascend. For example, 0x0010, 0x0008, 0x0009 flags only 0x0008, because 0x0009 is
    // compared with 0x0008.
    const bool ascending = !lastAddress_ || *address > *lastAddress_;
    if (!ascending) {
      RecordViolation(
          k, "address " + HexText(*address, 4) + " does not ascend from " + HexText(*lastAddress_, 4));
    }
    lastAddress_ = address;
    return ascending;
  }

  void ReplyToRecord(int k) {
    // A silent device, or no reply configured for record k, means the record goes unanswered and
    // the data stops.
    const auto reply = silent_ ? std::nullopt : options_.RecordReply(k);
    if (!reply) {
      Fault("did not answer record " + std::to_string(k));
      StopData("unanswered record " + std::to_string(k));
      return;
    }
    // A double acknowledgement is sent only in place of an Ack.
    if (*reply == Ack && options_.doubleAckGapMs) {
      SendDoubleAck(k);
    } else {
      Reply(*reply);
    }
    // A refusal is sent before the fault is noted, and data records after it become violations.
    if (*reply != Ack) {
      Fault("refused record " + std::to_string(k) + " with " + HexText(*reply));
      StopData("record " + std::to_string(k) + " was refused with " + HexText(*reply));
    }
  }

  // Without a gap both go out in one write, so the host finds the second
  // waiting as soon as it has read the first.
  void SendDoubleAck(int k) {
    const int gapMs = *options_.doubleAckGapMs;
    if (gapMs == 0) {
      Reply(std::vector<std::uint8_t>{Ack, Ack});
    } else {
      Reply(Ack);
      line_.Pause(HostLine::Duration(gapMs));
      Reply(Ack);
    }
    Fault("acknowledged record " + std::to_string(k) + " twice");
  }

  void OnAfterEndRecord(std::uint8_t byte) {
    // Any byte ends the session here, whether it is LF or not.
    if (byte != '\n') {
      Violation("byte " + HexText(byte) + " after the end record's CR, expected LF");
    }
    end_ = SessionEnd::EndRecord;
  }

  // Keeps the first.
  void Fault(const std::string& what) {
    if (result_.deviceFault.empty()) {
      result_.deviceFault = what;
    }
  }

  // From here on only the end record may come; the first reason is kept.
  void StopData(const std::string& reason) {
    if (dataStopReason_.empty()) {
      dataStopReason_ = reason;
    }
  }

  void Reply(std::uint8_t byte) {
    // silent_ suppresses every reply through either overload.
    if (!silent_) {
      line_.Reply(byte);
    }
  }

  void Reply(std::span<const std::uint8_t> bytes) {
    if (!silent_) {
      line_.Reply(bytes);
    }
  }

  void Note(const std::string& text) {
    // quiet hides notes only; violations are always logged.
    if (!options_.quiet) {
      log_ << "qvr-sim: " << text << std::endl;
    }
  }

  void RecordViolation(int k, const std::string& problem) {
    Violation("record " + std::to_string(k) + ": " + problem);
  }

  void Violation(const std::string& text) {
    log_ << "qvr-sim: violation: " << text << std::endl;
    result_.violations.push_back(text);
  }

  const SimOptions& options_;
  std::ostream& log_;
  HostLine& line_;
  SessionResult result_;
  std::optional<SessionEnd> end_;
  std::optional<Clock::time_point> lastByte_;
  std::deque<LateReply> lateReplies_;
  bool silent_ = false;  // after a kernel stall the device never speaks again
  int lengthBytes_ = 0;
  std::vector<std::uint8_t> record_;
  bool inStrayBytes_ = false;
  std::optional<std::uint16_t> lastAddress_;
  std::string dataStopReason_;  // empty while data records are welcome
};

}  // namespace

DeviceSimulator::DeviceSimulator(SimOptions options, std::ostream& log)
    : options_(std::move(options)), log_(log) {}

SessionResult DeviceSimulator::RunSession(int masterFd, std::stop_token stop) const {
  // The Session borrows options_ and log_ only for the length of this call.
  HostLine line(masterFd, std::move(stop), HostLine::Duration(options_.replyDelayMs), options_.baud);
  return Session(options_, log_, line).Run();
}

SessionResult DeviceSimulator::RunSession(Pty& pty, std::stop_token stop) const {
  SessionResult result = RunSession(pty.MasterFd(), std::move(stop));
  // The pty hangs up only after the session has ended as HungUp, that is after the record that
  // triggered it went unanswered.
  if (result.end == SessionEnd::HungUp) {
    pty.HangUp();
  }
  return result;
}

int DeviceSimulator::Serve(Pty& pty, std::stop_token stop) const {
  int sessions = 0;
  for (int boards = 0;;) {
    const SessionResult result = RunSession(pty, stop);
    // A session that received no host byte writes no files and does not advance the session
    // number.
    const bool sessionHappened = !result.wire.empty();
    const auto status = ExitStatus(result);
    if (sessionHappened) {
      WriteSessionFiles(options_, result, ++sessions);
    }
    // A failing exit is always explained, even when quiet.
    if ((sessionHappened && !options_.quiet) || status == 1) {
      log_ << "qvr-sim: session " << Describe(result) << std::endl;
    }
    // Any status ends serving; nullopt means another session follows.
    if (status) {
      return *status;
    }
    // The take-out pause comes only after a completed board while fewer than options_.boards have
    // completed. For example, with 3 boards it follows the first and second but not the third.
    if (result.Completed() && ++boards < options_.boards) {
      LeaveFixtureEmpty(pty, stop);
    }
  }
}

void DeviceSimulator::LeaveFixtureEmpty(Pty& pty, std::stop_token stop) const {
  if (!options_.quiet) {
    log_ << "qvr-sim: board taken out; the fixture is empty for " << options_.takeOutMs << " ms" << std::endl;
  }
  // No reply delay is used, and what the host sends while the fixture is empty is read and
  // dropped.
  HostLine line(pty.MasterFd(), stop, HostLine::Duration::zero(), options_.baud);
  const auto end = Clock::now() + HostLine::Duration(options_.takeOutMs);
  try {
    for (auto left = end - Clock::now(); left > Clock::duration::zero(); left = end - Clock::now()) {
      line.Read(std::chrono::ceil<HostLine::Duration>(left));
    }
  } catch (const StopRequested&) {
    return;
  }
  if (!options_.quiet) {
    log_ << "qvr-sim: next board in" << std::endl;
  }
}

std::optional<int> DeviceSimulator::ExitStatus(const SessionResult& result) const {
  // With once set, or after a hang-up, serving ends after this session: 0 if its result is Ok,
  // else 1.
  if (options_.once || result.end == SessionEnd::HungUp) {
    return result.Ok() ? 0 : 1;
  }
  // A stopped session ends serving with 0, whatever happened during it.
  if (result.end == SessionEnd::Stopped) {
    return 0;
  }
  return std::nullopt;
}

}  // namespace qvr::sim
