#pragma once

namespace qvr::cli {

// Exit statuses of qvr-program; scripts rely on them, so never renumber.
enum ExitCode : int {
  ExitOk = 0,
  ExitFileMissing = 2,
  ExitAddressOutOfRange = 3,
  ExitChecksumError = 4,
  ExitNoFileLoaded = 5,
  ExitCannotOpenPort = 6,
  ExitNoResponse = 7,
  ExitIllegalResponse = 8,
  ExitEraseError = 9,
  ExitProgrammingError = 10,
  ExitPortError = 11,
  ExitNoAcknowledge = 12,
  ExitKernelNotLoaded = 13,
  ExitUsage = 64,
  ExitInterrupted = 130,
};

}  // namespace qvr::cli
