/*
 * Maps each way a run can end onto one exit status from ExitCodes.h, and lets a stop signal or a
 * lost receipt override it.
 */
#include "run/ExitStatus.h"

#include "run/ExitCodes.h"
#include "run/Interrupts.h"
#include "run/Tally.h"

namespace qvr::run {

// Interrupted, and any value that matches no case, leaves the switch and takes the signal's
// status.
int ExitStatusFor(ProgramResult result) {
  switch (result) {
    case ProgramResult::Programmed:
      return ExitOk;
    // qvr-program loads the file before it programs; a file that did not load ends the run earlier.
    case ProgramResult::NoFileLoaded:
      return ExitFileMissing;
    case ProgramResult::KernelNotLoaded:
      return ExitKernelNotLoaded;
    case ProgramResult::CannotOpenPort:
      return ExitCannotOpenPort;
    case ProgramResult::NoResponse:
      return ExitNoResponse;
    case ProgramResult::IllegalResponse:
      return ExitIllegalResponse;
    case ProgramResult::EraseError:
      return ExitEraseError;
    case ProgramResult::ProgrammingError:
    case ProgramResult::OutOfStep:
      return ExitProgrammingError;
    case ProgramResult::NoAcknowledge:
      return ExitNoAcknowledge;
    case ProgramResult::PortFailure:
      return ExitPortError;
    case ProgramResult::Interrupted:
      break;
  }
  return InterruptedStatus();
}

int ExitStatusFor(LoadResult status) {
  switch (status) {
    case LoadResult::Loaded:
      return ExitOk;
    case LoadResult::CannotOpen:
      return ExitFileMissing;
    case LoadResult::AddressOutOfRange:
      return ExitAddressOutOfRange;
    // A checksum error, and any value outside the enum, gives 4.
    case LoadResult::ChecksumError:
      break;
  }
  return ExitChecksumError;
}

int InterruptedStatus() {
  const int signal = StopSignal();
  // SIGTERM (15) gives 143; 0, meaning no signal is known, gives 130.
  return signal == 0 ? ExitInterrupted : 128 + signal;
}

int TallyStatus(const Tally& tally, bool interrupted) {
  if (interrupted) return InterruptedStatus();
  // Three programmed and none failed gives 0. None programmed at all gives 14, even when nothing
  // failed.
  return tally.failed == 0 && tally.interrupted == 0 && tally.programmed > 0 ? ExitOk : ExitSomeFailed;
}

int WithReceipts(int status, bool receiptFailed) {
  // 0 with a lost receipt becomes 15, while 130 stays 130.
  return receiptFailed && status < ExitHungUp ? ExitReceiptNotWritten : status;
}

}  // namespace qvr::run
