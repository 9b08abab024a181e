#include "download/Downloader.h"

#include "common/Interrupted.h"
#include "download/ProgramMessages.h"
#include "ports/PortError.h"

namespace qvr {

ProgramResult Downloader::Report(ProgramResult result) {
  feedback_.ShowMessage(result == ProgramResult::OutOfStep ? OutOfStepMessage(UnexpectedByte)
                                                           : ResultMessage(result));
  return result;
}

ProgramResult Downloader::ProgramDevice() {
  run_ = {};
  progress_ = {};
  if (!images_.FileLoaded) return Report(ProgramResult::NoFileLoaded);
  // Whatever a failed load left in the kernel image is no kernel: sending it
  // would put broken code into the device.
  if (!images_.KernelLoaded) return Report(ProgramResult::KernelNotLoaded);
  feedback_.AskToProceed(ResetMessage());
  // A port that failed under us is closed, so the next press opens it afresh.
  try {
    ComPort1.Open();
    run_.onNetwork = ComPort1.OnNetwork();
    if (!ComPort1.Connected()) return ReportCannotOpen();
    return RunOnOpenPort();
  } catch (const PortError& error) {
    ComPort1.Close();
    EndProgress();
    feedback_.ShowMessage(PortErrorMessage(error.what()));
    return ProgramResult::PortFailure;
  } catch (const Interrupted&) {
    ComPort1.Close();
    EndProgress();
    return ProgramResult::Interrupted;
  }
}

// Failures before the transfer leave the port open; the next press purges it.
ProgramResult Downloader::RunOnOpenPort() {
  ComPort1.Purge();
  if (const auto failure = WakeBootstrap()) return Report(*failure);
  TransferKernel();
  if (TransferStatus == TransferResult::NoResponse) return Report(ProgramResult::NoResponse);
  if (TransferStatus == TransferResult::EraseError) return Report(ProgramResult::EraseError);
  TransferProgram();
  // The outcome is told only once the end record has reached the device's
  // line: a network port that fails before then may have dropped it.
  ComPort1.Finish();
  const ProgramResult result = ProgramResultOfTransfer();
  Report(result);
  ComPort1.Close();
  return result;
}

// A serial port that does not open is a matter of this PC; a network port's
// reason (refused, unreachable, not a serial device server) is said too.
ProgramResult Downloader::ReportCannotOpen() {
  Message message = ResultMessage(ProgramResult::CannotOpenPort);
  if (ComPort1.OnNetwork()) message.text += "\n" + ComPort1.OpenError();
  feedback_.ShowMessage(message);
  return ProgramResult::CannotOpenPort;
}

ProgramResult Downloader::ProgramResultOfTransfer() const {
  switch (TransferStatus) {
    case TransferResult::Ok:
      return ProgramResult::Programmed;
    case TransferResult::NoResponse:
      return ProgramResult::NoAcknowledge;
    case TransferResult::EraseError:
    case TransferResult::ProgrammingError:
      break;
  }
  return UnexpectedByte.empty() ? ProgramResult::ProgrammingError : ProgramResult::OutOfStep;
}

bool Downloader::AnswersProbe() {
  run_ = {};
  try {
    ComPort1.Open();
    if (!ComPort1.Connected()) throw PortError(ComPort1.OpenError());
    ComPort1.Purge();
    Tx(Probe);
    Rx(ProbeReplyMs);
    return RxError == RxResult::Received;
  } catch (...) {
    ComPort1.Close();
    throw;
  }
}

std::optional<ProgramResult> Downloader::WakeBootstrap() {
  EnterPhase(Phase::Probe);
  int attempts = 0;
  bool answered = false;
  std::uint8_t probeReply = 0;
  while (attempts < ProbeAttempts && !answered) {
    ++attempts;
    Tx(Probe);
    probeReply = Rx(ProbeReplyMs);
    answered = RxError == RxResult::Received;
  }
  if (!answered) return ProgramResult::NoResponse;
  lateProbeReplies_.Expect(attempts, probeReply);
  DropLateProbeRepliesBeforeSync();
  EnterPhase(Phase::Sync);
  Tx(Sync);
  const std::uint8_t reply = AwaitAnswer(SyncReplyMs, SyncReply);
  if (RxError != RxResult::Received) return ProgramResult::NoResponse;
  if (reply != SyncReply) return ProgramResult::IllegalResponse;
  return std::nullopt;
}

}  // namespace qvr
