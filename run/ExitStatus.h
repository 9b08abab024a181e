#pragma once

#include "download/Downloader.h"
#include "images/LoadHexFile.h"

namespace qvr::run {

struct Tally;

// Which exit status each ending gives: the one place that decides it. The
// statuses and what they mean are in ExitCodes.h.

int ExitStatusFor(ProgramResult result);
// A program file or kernel that did not load with `status`.
int ExitStatusFor(LoadResult status);
// 128 + the signal that stopped the run: 130 for SIGINT (also when no signal
// is known), 143 for SIGTERM, 129 for SIGHUP.
int InterruptedStatus();
// Several ports or a station: 0 when every device was programmed, the
// status of the signal that ended the run, or ExitSomeFailed.
int TallyStatus(const Tally& tally, bool interrupted);
// A board whose receipt could not be written is not done: ExitReceiptNotWritten
// replaces every status but that of a signal.
int WithReceipts(int status, bool receiptFailed);

}  // namespace qvr::run
