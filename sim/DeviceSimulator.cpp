#include "DeviceSimulator.h"

#include <algorithm>
#include <span>
#include <utility>

#include "HexText.h"
#include "HostLine.h"
#include "Protocol.h"
#include "RecordCheck.h"
#include "SessionFiles.h"

namespace qvr::sim {

namespace {

using namespace protocol;

std::string ReplyText(std::optional<std::uint8_t> reply) { return reply ? HexText(*reply) : "no reply"; }

// One session, fed byte by byte. Each phase has a handler; replies go out
// from inside the handlers so the host sees them in protocol order.
class Session {
 public:
  Session(const SimOptions& options, std::ostream& log, HostLine& line)
      : options_(options), log_(log), line_(line) {}

  SessionResult Run() {
    try {
      while (!end_) {
        const bool started = !result_.wire.empty();
        const auto byte =
            line_.Read(started ? std::optional(HostLine::Duration(options_.idleResetMs)) : std::nullopt);
        if (byte) {
          OnByte(*byte);
        } else {
          OnSilence();
        }
      }
    } catch (const StopRequested&) {
      end_ = SessionEnd::Stopped;
    }
    result_.end = *end_;
    return std::move(result_);
  }

 private:
  void OnByte(std::uint8_t byte) {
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

  void OnSilence() {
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
    if (byte != kProbe) {
      Violation("byte " + HexText(byte) + " while waiting for a probe");
      return;
    }
    ++result_.probesSeen;
    if (result_.probesSeen == options_.answerProbe) {
      AnswerProbe();
    }
  }

  void AnswerProbe() {
    Reply(kProbeReply);
    Note("probe " + std::to_string(result_.probesSeen) + " answered");
    result_.phase = SessionPhase::Sync;
  }

  void OnSync(std::uint8_t byte) {
    if (byte == kProbe) {  // the host gave up on us and started over
      ++result_.probesSeen;
      AnswerProbe();
      return;
    }
    if (byte != kSyncRequest) {
      Violation("sync byte " + HexText(byte) + ", expected 0x55");
      return;
    }
    if (options_.syncReply) {
      Reply(*options_.syncReply);
    }
    Note("sync answered with " + ReplyText(options_.syncReply));
    result_.phase = SessionPhase::KernelLength;
  }

  void OnKernelLength(std::uint8_t byte) {
    const bool high = lengthBytes_++ == 0;
    const std::uint8_t expected = high ? kLengthHigh : kLengthLow;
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
    if (!silent_ && options_.kernelStall && result_.kernel.size() > *options_.kernelStall) {
      Note("stalling: no more replies after " + std::to_string(*options_.kernelStall) + " kernel bytes");
      silent_ = true;
    }
    Reply(byte);
    if (result_.kernel.size() == kKernelSize) {
      OnKernelComplete();
    }
  }

  void OnKernelComplete() {
    Note("kernel received (" + std::to_string(kKernelSize) + " bytes)");
    result_.phase = SessionPhase::Program;
    const auto reply = silent_ ? std::nullopt : options_.eraseReply;
    if (!reply) {
      StopData("the erase result that never came");
      return;
    }
    line_.Pause(HostLine::Duration(options_.eraseDelayMs));
    Reply(*reply);
    Note("erase result " + HexText(*reply) + " sent");
    if (options_.strayByte) {
      Reply(*options_.strayByte);
      Note("stray byte " + HexText(*options_.strayByte) + " sent");
    }
    if (*reply != kDeviceOk) {
      StopData("erase failure " + HexText(*reply));
    }
  }

  void OnProgram(std::uint8_t byte) {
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
    if (byte == '\r' || record_.size() == kDataRecordSize) {
      OnLine(std::exchange(record_, {}));
    }
  }

  void OnLine(const std::vector<std::uint8_t>& line) {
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
    if (check.valid() && ascending && dataStopReason_.empty()) {
      std::ranges::copy(check.data, result_.image.begin() + *check.address);
    }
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
    const bool ascending = !lastAddress_ || *address > *lastAddress_;
    if (!ascending) {
      RecordViolation(
          k, "address " + HexText(*address, 4) + " does not ascend from " + HexText(*lastAddress_, 4));
    }
    lastAddress_ = address;
    return ascending;
  }

  void ReplyToRecord(int k) {
    const auto reply = silent_ ? std::nullopt : options_.RecordReply(k);
    if (!reply) {
      StopData("unanswered record " + std::to_string(k));
      return;
    }
    Reply(*reply);
    if (*reply != kAck) {
      StopData("record " + std::to_string(k) + " was refused with " + HexText(*reply));
    }
  }

  void OnAfterEndRecord(std::uint8_t byte) {
    if (byte != '\n') {
      Violation("byte " + HexText(byte) + " after the end record's CR, expected LF");
    }
    end_ = SessionEnd::EndRecord;
  }

  // From here on only the end record may come; the first reason is kept.
  void StopData(const std::string& reason) {
    if (dataStopReason_.empty()) {
      dataStopReason_ = reason;
    }
  }

  void Reply(std::uint8_t byte) {
    if (!silent_) {
      line_.Reply(byte);
    }
  }

  void Note(const std::string& text) {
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
  HostLine line(masterFd, std::move(stop), HostLine::Duration(options_.replyDelayMs), options_.baud);
  return Session(options_, log_, line).Run();
}

SessionResult DeviceSimulator::RunSession(Pty& pty, std::stop_token stop) const {
  SessionResult result = RunSession(pty.masterFd(), std::move(stop));
  if (result.end == SessionEnd::HungUp) {
    pty.HangUp();
  }
  return result;
}

int DeviceSimulator::Serve(Pty& pty, std::stop_token stop) const {
  while (true) {
    const SessionResult result = RunSession(pty, stop);
    const bool sessionHappened = !result.wire.empty();
    const auto status = ExitStatus(result);
    if (sessionHappened) {
      WriteSessionFiles(options_, result);
    }
    // A failing exit is always explained, even when quiet.
    if ((sessionHappened && !options_.quiet) || status == 1) {
      log_ << "qvr-sim: session " << Describe(result) << std::endl;
    }
    if (status) {
      return *status;
    }
  }
}

std::optional<int> DeviceSimulator::ExitStatus(const SessionResult& result) const {
  if (options_.once || result.end == SessionEnd::HungUp) {
    return result.ok() ? 0 : 1;
  }
  if (result.end == SessionEnd::Stopped) {
    return 0;
  }
  return std::nullopt;
}

}  // namespace qvr::sim
