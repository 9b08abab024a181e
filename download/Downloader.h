#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/Interrupted.h"
#include "download/Feedback.h"
#include "download/LateProbeReplies.h"
#include "download/Wire.h"
#include "download/WireObserver.h"
#include "images/Images.h"
#include "ports/ComPort.h"

namespace qvr {

enum class TransferResult : std::uint8_t {
  Ok = 0,
  NoResponse = 1,
  EraseError = 2,
  ProgrammingError = 3,
};

enum class RxResult : std::uint8_t {
  Received = 0,
  TimeOut = 3,
};

// How a press of "Program" ended; each has its own message.
enum class ProgramResult {
  Programmed,
  NoFileLoaded,
  KernelNotLoaded,
  CannotOpenPort,
  NoResponse,
  IllegalResponse,
  EraseError,
  ProgrammingError,
  OutOfStep,  // the device sent a byte nobody asked for during the program transfer
  NoAcknowledge,
  PortFailure,
  Interrupted,
};

// Where the last press of "Program" got to, for saying what went wrong and
// what was sent.
struct RunDetail {
  std::optional<Phase> phase;  // the phase it ended in; none when it ended before the probe
  // The device's last answer; nothing when the last wait for one ran out.
  std::optional<std::uint8_t> reply;
  std::size_t kernelBytesSent = 0;
  int recordsSent = 0;
  int recordsAcknowledged = 0;
  std::size_t recordOffset = 0;  // where the last data record sent starts
  std::size_t bytesSent = 0;
  bool onNetwork = false;  // the port is on a serial device server: its faults are the network's
};

// Talks to one QVR device in bootstrap mode over ComPort1, the port it is
// handed, which its owner names and which outlives it: the byte link
// (ByteLink.cpp), the kernel transfer (KernelTransfer.cpp), the program
// transfer (ProgramTransfer.cpp) and the whole programming sequence
// (Downloader.cpp). It reads the images and never changes them, so several
// downloads, one per port and thread, can share one Images.
class Downloader {
 public:
  Downloader(ComPort& port, const Images& images, Feedback& feedback)
      : ComPort1(port), images_(images), feedback_(feedback) {}

  // Sends one byte.
  void Tx(std::uint8_t byte);
  // Waits up to `timeoutMs` for one byte; 0 and RxError = TimeOut when none came.
  std::uint8_t Rx(std::uint16_t timeoutMs);

  // Uploads the first 1024 bytes of the kernel image; result in TransferStatus.
  void TransferKernel();
  // Streams the program image as Intel HEX records; result in TransferStatus.
  void TransferProgram();

  // The "Program" action, from the loaded-file check to the closing message.
  ProgramResult ProgramDevice();

  // One probe, on the port opened if it is not: true when the device
  // answered within the probe's wait. A station looks this way for a board
  // still in its fixture. Throws PortError when the port cannot be opened or
  // fails, Interrupted when the user stops it; the port is closed then.
  bool AnswersProbe();

  const RunDetail& LastRun() const { return run_; }

  void SetWireObserver(WireObserver* observer) { observer_ = observer; }
  // When set, the action in progress ends at the next byte with ProgramResult::Interrupted.
  void SetInterruptFlag(InterruptFlag flag) {
    interrupt_ = flag;
    ComPort1.SetInterruptFlag(flag);
  }

  ComPort& ComPort1;
  TransferResult TransferStatus = TransferResult::Ok;
  RxResult RxError = RxResult::Received;
  // After TransferProgram ended out of step: the byte and where it came; else empty.
  std::string UnexpectedByte;

 private:
  // The sequence (Downloader.cpp).
  ProgramResult RunOnOpenPort();
  ProgramResult ReportCannotOpen();
  std::optional<ProgramResult> WakeBootstrap();
  ProgramResult Report(ProgramResult result);
  ProgramResult ProgramResultOfTransfer() const;

  // The byte link (ByteLink.cpp).
  // Rx for the device's answer; `answer` is the byte it should be (AA for the
  // sync, the echo of a kernel byte), which tells a late probe reply from the answer.
  std::uint8_t AwaitAnswer(std::uint16_t timeoutMs, std::uint8_t answer);
  std::optional<std::uint8_t> TakeWaitingByte();
  void DropLateProbeRepliesBeforeSync();
  void CheckInterrupt() const;
  void EnterPhase(Phase phase, int steps = 0);
  // The bar of a transfer: its maximum and 0, then its position and steps done.
  void StartProgress(int maximum);
  void ShowProgress(int position, int steps);
  // Back to 0 when a transfer ran in this press; untouched otherwise.
  void EndProgress();

  // The transfers (KernelTransfer.cpp, ProgramTransfer.cpp).
  void AwaitEraseResult();
  bool FoundUnexpectedByte(const std::string& where);
  bool SendDataRecord(std::size_t offset, int record);
  void SendEndRecord(int records, bool inStep);

  const Images& images_;
  Feedback& feedback_;
  WireObserver* observer_ = nullptr;
  InterruptFlag interrupt_ = nullptr;
  RunDetail run_;
  Progress progress_;
  LateProbeReplies lateProbeReplies_;
};

}  // namespace qvr
