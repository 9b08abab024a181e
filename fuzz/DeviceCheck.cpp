/*
 * Runs one fuzzer-scripted device against the real Downloader and reports each way the run departs
 * from a correct host. Run programs the device over its pseudo-terminal or a TCP bridge, while
 * SendTimes stamps each host byte. SessionChecker then judges the closing messages, the result
 * against Predict's reading of the device log, the records against the program image, and each
 * pause against the time-outs replayed through HostWireParser.
 */
#include "fuzz/DeviceCheck.h"

#include <chrono>
#include <optional>

#include "download/Downloader.h"
#include "download/ProgramMessages.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "fuzz/ScriptedDevice.h"
#include "fuzz/TcpBridge.h"
#include "images/Images.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/RecordingFeedback.h"

namespace qvr::fuzz {

namespace {

using Clock = std::chrono::steady_clock;

// Time the host may spend on its own work between two waits: opening the
// port, writing a byte. Generous, since the machine may be busy and the
// code may run under sanitizers.
constexpr Clock::duration WorkAllowance = std::chrono::milliseconds(1000);

// When the host sent each byte, seen from the host's side.
class SendTimes : public WireObserver {
 public:
  // Stamped as the host writes, so CheckWaits can measure each pause between two bytes.
  void Sent(std::uint8_t byte) override { sent.emplace_back(Clock::now(), byte); }
  // Only send times feed CheckWaits; answers and time-outs are not recorded here.
  void Received(std::uint8_t) override {}
  void TimedOut(int) override {}

  std::vector<std::pair<Clock::time_point, std::uint8_t>> sent;
};

struct Session {
  std::string port;
  ProgramResult result;
  std::vector<Message> messages;
  Clock::time_point start;
  Clock::time_point end;
  SendTimes times;
  DeviceLog device;
};

Images ImagesFor(const DeviceScript& script) {
  Images images;
  images.KernelImage = std::make_unique<Image>();
  // A fixed non-blank kernel pattern, i * 7 + 1 truncated to a byte: index 0 holds 1, index 1
  // holds 8, index 37 holds 4 (260 - 256).
  for (std::size_t i = 0; i < ImageSize; ++i) (*images.KernelImage)[i] = static_cast<std::uint8_t>(i * 7 + 1);
  images.ProgramImage = std::make_unique<Image>(script.program);
  images.FileLoaded = true;
  images.KernelLoaded = true;
  return images;
}

Session Run(const Images& images, const DeviceScript& script, DeviceRoute route) {
  ScriptedDevice device(script);
  std::optional<TcpBridge> bridge;
  // On the Tcp route the bridge serves the device's path, and the host is given the bridge's URL
  // instead.
  if (route == DeviceRoute::Tcp) bridge.emplace(device.Path());
  test::RecordingFeedback feedback;
  Session session{};
  session.port = bridge ? bridge->Url() : device.Path();
  ComPort comPort{WireLine};
  Downloader downloader(comPort, images, feedback);
  downloader.SetWireObserver(&session.times);
  downloader.ComPort1.SetPort(session.port);
  session.start = Clock::now();
  session.result = downloader.ProgramDevice();
  session.end = Clock::now();
  session.device = device.Finish();
  session.messages = feedback.messages;
  return session;
}

// The result a correct host reaches with this device: the first answer that
// fails decides, in the order the host asked.
ProgramResult Predict(const DeviceLog& log) {
  for (const auto& answer : log.answers) {
    const ReplyPoint point = answer.first;
    const Action& action = answer.second;
    if (action.move == Move::HangUp) return ProgramResult::PortFailure;
    // An answer counts only if it comes strictly before the host's time-out; a 250 ms delay at a
    // kernel byte is therefore not heard and predicts NoResponse.
    const bool heard = action.move == Move::Answer && action.delayMs < WaitMs(point);
    // A script without a value answers the right byte, so an absent value always matches.
    const auto is = [&](std::uint8_t expected) { return action.value.value_or(expected) == expected; };
    switch (point.phase) {
      case Phase::Probe:
        // A missed probe fails only on the last attempt; earlier misses just lead to the next
        // probe.
        if (!heard && point.index + 1 == ProbeAttempts) return ProgramResult::NoResponse;
        break;
      case Phase::Sync:
        if (!heard) return ProgramResult::NoResponse;
        if (!is(SyncReply)) return ProgramResult::IllegalResponse;
        break;
      case Phase::Length:
      case Phase::Kernel:
        // Only timeliness is judged at the kernel length and bytes; a wrong value there predicts
        // no failure.
        if (!heard) return ProgramResult::NoResponse;
        break;
      case Phase::Erase:
        if (!heard) return ProgramResult::NoResponse;
        if (!is(EraseDone)) return ProgramResult::EraseError;
        break;
      case Phase::Record:
        if (!heard) return ProgramResult::NoAcknowledge;
        if (!is(RecordAccepted)) return ProgramResult::ProgrammingError;
        break;
    }
  }
  return ProgramResult::Programmed;
}

std::string Name(ProgramResult result) {
  const std::string text = ResultMessage(result).text;
  return text.empty() ? "result " + std::to_string(static_cast<int>(result)) : "\"" + text + "\"";
}

class SessionChecker {
 public:
  SessionChecker(const Images& images, const Session& session, std::vector<std::string>& faults)
      : images_(images), session_(session), faults_(faults) {}

  void Check() {
    CheckMessages();
    CheckResult();
    CheckRecords();
    CheckWaits();
    for (const std::string& fault : session_.device.parsed.Faults()) faults_.push_back(fault);
    for (const ReplyPoint point : session_.device.askedAfterTheEnd) {
      faults_.push_back("host ended without waiting for the answer to " + Describe(point));
    }
  }

 private:
  void CheckMessages() {
    const auto& messages = session_.messages;
    // Without the reset notice and exactly one result there is no single closing message to judge.
    if (messages.size() != 2 || messages[0] != ResetMessage()) {
      faults_.push_back(std::to_string(messages.size()) +
                        " messages instead of the reset notice and one result");
      return;
    }
    const Message& last = messages[1];
    // A port failure names the port the host used, serial path or bridge URL, so only caption and
    // name are compared.
    const bool fits = session_.result == ProgramResult::PortFailure
                          ? last.caption == "COM Error" && last.text.find(session_.port) != std::string::npos
                          : last == ResultMessage(session_.result);
    if (!fits)
      faults_.push_back("closing message \"" + last.text + "\" does not fit " + Name(session_.result));
  }

  void CheckResult() {
    const ProgramResult expected = Predict(session_.device);
    if (session_.result != expected) {
      faults_.push_back("host reported " + Name(session_.result) + " where the device called for " +
                        Name(expected));
    }
  }

  // Records go out in order, each exactly as the image says, none after one
  // the device did not accept; the end record closes every transfer.
  void CheckRecords() {
    const auto& received = session_.device.parsed.Records();
    std::vector<test::Bytes> expected;
    // One expected record per non-blank block, in the image's order.
    for (std::size_t offset = 0; offset < ImageSize; offset += BlockSize) {
      const Image& program = *images_.ProgramImage;
      if (!IsBlankBlock(program, offset)) expected.push_back(test::DataRecord(program, offset));
    }
    for (std::size_t k = 0; k < received.size(); ++k) {
      // Received records must be a prefix of the expected ones; the first extra or differing
      // record is reported and ends this check.
      if (k >= expected.size() || received[k] != expected[k]) {
        faults_.push_back("data record " + std::to_string(k + 1) + " is not the image's");
        return;
      }
    }
    // These results are reached in the record phase or after it, where the host must still send
    // the end record.
    const bool transferred = session_.result == ProgramResult::Programmed ||
                             session_.result == ProgramResult::ProgrammingError ||
                             session_.result == ProgramResult::NoAcknowledge;
    if (transferred && !session_.device.parsed.Ended())
      faults_.push_back("the transfer ended without the end record");
    if (session_.result == ProgramResult::Programmed) CheckWholeSession(expected);
  }

  void CheckWholeSession(const std::vector<test::Bytes>& records) {
    int probes = 0;
    for (const auto& [point, action] : session_.device.answers) {
      // Counting probe points from the log lets the expected wire hold as many probes as the host
      // actually sent.
      if (point.phase == Phase::Probe) ++probes;
      const bool acknowledged =
          action.move == Move::Answer && action.value.value_or(RecordAccepted) == RecordAccepted;
      // Programmed is only right if every record was answered with the accepting byte; a silence
      // or any other value there is a fault.
      if (point.phase == Phase::Record && !acknowledged) {
        faults_.push_back("\"Programming ok\" though " + Describe(point) + " was not acknowledged with 0x06");
      }
    }
    // The full expected download: probes, sync and kernel, every data record, then the end record,
    // compared byte for byte with what the device received.
    test::Bytes wire = test::Concat({test::Probes(probes), test::SyncAndKernel(*images_.KernelImage)});
    for (const test::Bytes& record : records) wire.insert(wire.end(), record.begin(), record.end());
    const test::Bytes end = test::EndRecordBytes();
    wire.insert(wire.end(), end.begin(), end.end());
    if (session_.device.wire != wire) {
      faults_.push_back("\"Programming ok\" though the device did not receive the whole download");
    }
  }

  // After each byte the host may wait as long as the time-outs of the replies
  // it then expects allow, plus its own work; never longer.
  void CheckWaits() {
    // A fresh parser replays the host's bytes to learn which reply points each one opens.
    HostWireParser parser;
    Clock::time_point since = session_.start;
    Clock::duration allowed = WorkAllowance;
    std::string after = "the start";
    const auto& sent = session_.times.sent;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const auto& [time, byte] = sent[i];
      // The pause before this byte is judged by the allowance built after the previous one.
      CheckWait(time - since, allowed, after);
      // After the last kernel byte the allowance is 1000 ms plus the kernel-byte and erase
      // time-outs, since that byte opens both.
      allowed = WorkAllowance;
      after = "host byte " + std::to_string(i + 1);
      for (const ReplyPoint point : parser.Feed(byte)) {
        allowed += std::chrono::milliseconds(WaitMs(point));
        after = Describe(point);
      }
      since = time;
    }
    // The last pause runs to the return of ProgramDevice, so a host that lingers after its final
    // byte is caught too.
    CheckWait(session_.end - since, allowed, after);
  }

  void CheckWait(Clock::duration waited, Clock::duration allowed, const std::string& after) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    if (waited > allowed) {
      faults_.push_back("host spent " + std::to_string(duration_cast<milliseconds>(waited).count()) +
                        " ms after " + after + ", more than the " +
                        std::to_string(duration_cast<milliseconds>(allowed).count()) +
                        " ms its time-outs allow");
    }
  }

  const Images& images_;
  const Session& session_;
  std::vector<std::string>& faults_;
};

}  // namespace

std::vector<std::string> CheckDeviceSession(std::span<const std::uint8_t> input, DeviceRoute route) {
  const DeviceScript script = DecodeDeviceScript(input);
  const Images images = ImagesFor(script);
  const Session session = Run(images, script, route);
  std::vector<std::string> faults;
  SessionChecker(images, session, faults).Check();
  return faults;
}

}  // namespace qvr::fuzz
