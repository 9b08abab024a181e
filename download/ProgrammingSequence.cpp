/*
 * Runs a press of Program from start to end. It checks that a file is loaded, asks for a reset,
 * opens the port, wakes the bootstrap with probes and a sync byte, then runs the kernel and
 * program transfers. Each TransferStatus becomes a ProgramResult, whose message Report shows.
 * PortError and Interrupted are caught around the whole run; either one closes the port and puts
 * the bar back to 0.
 */
#include "Downloader.h"
#include "PortError.h"
#include "ProgramMessages.h"
#include "WireProtocol.h"

namespace qvr {

ProgramResult Downloader::Report(ProgramResult result) {
  feedback_.ShowMessage(ResultMessage(result));
  return result;
}

ProgramResult Downloader::ProgramDevice() {
  // Clears the previous press's detail, so that LastRun describes only this one.
  run_ = {};
  if (!images_.FileLoaded) return Report(ProgramResult::NoFileLoaded);
  feedback_.AskToProceed(ResetMessage());
  ComPort1.Open();
  if (!ComPort1.Connected()) return Report(ProgramResult::CannotOpenPort);
  // A port that failed under us is closed, so the next press opens it afresh.
  try {
    return RunOnOpenPort();
  } catch (const PortError& error) {
    ComPort1.Close();
    feedback_.SetProgressPosition(0);
    feedback_.ShowMessage(PortErrorMessage(error.what()));
    return ProgramResult::PortFailure;
  } catch (const Interrupted&) {
    ComPort1.Close();
    feedback_.SetProgressPosition(0);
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
  // TransferProgram sets TransferStatus afresh, so NoResponse here means a record went unanswered,
  // reported as NoAcknowledge.
  const ProgramResult result = TransferStatus == TransferResult::Ok           ? ProgramResult::Programmed
                               : TransferStatus == TransferResult::NoResponse ? ProgramResult::NoAcknowledge
                                                                              : ProgramResult::ProgrammingError;
  Report(result);
  ComPort1.Close();
  return result;
}

std::optional<ProgramResult> Downloader::WakeBootstrap() {
  EnterPhase(Phase::Probe);
  bool answered = false;
  // Any byte received ends the probing, whatever its value; ProbeAttempts silent waits mean
  // NoResponse.
  for (int attempt = 0; attempt < ProbeAttempts && !answered; ++attempt) {
    Tx(Probe);
    Rx(ProbeReplyMs);
    answered = RxError == RxResult::Received;
  }
  if (!answered) return ProgramResult::NoResponse;
  EnterPhase(Phase::Sync);
  Tx(Sync);
  const std::uint8_t reply = Rx(SyncReplyMs);
  if (RxError != RxResult::Received) return ProgramResult::NoResponse;
  // Only the exact sync reply goes on; any other byte is an illegal response.
  if (reply != SyncReply) return ProgramResult::IllegalResponse;
  return std::nullopt;
}

}  // namespace qvr
