/*
 * Fixes the numeric exit statuses the programs end with, and pairs each one with the sentence that
 * --help prints. ExitStatus.cpp chooses among them. The signal statuses follow 128 plus the signal
 * number, which InterruptedStatus also computes for any signal.
 */
#pragma once

namespace qvr::run {

// Exit statuses of qvr-program, and of qvr-download and qvr-station where
// they end alike (wrong usage, a stop signal); scripts rely on them, so
// never renumber.
enum ExitCode : int {
  // No status here has the value 1 or 5.
  ExitOk = 0,
  ExitFileMissing = 2,
  ExitAddressOutOfRange = 3,
  ExitChecksumError = 4,
  ExitCannotOpenPort = 6,
  ExitNoResponse = 7,
  ExitIllegalResponse = 8,
  ExitEraseError = 9,
  // ProgrammingError and OutOfStep both end with this status.
  ExitProgrammingError = 10,
  ExitPortError = 11,
  ExitNoAcknowledge = 12,
  ExitKernelNotLoaded = 13,
  // TallyStatus gives this when not every device ended programmed, including a run that programmed
  // none.
  ExitSomeFailed = 14,
  // Replaces the run's status when a receipt is lost, so a run that programmed every board can
  // still end with 15.
  ExitReceiptNotWritten = 15,
  ExitNoSerialNumber = 16,
  ExitRecordUnusable = 17,
  ExitSerialOverlap = 18,
  // Every status that is not a signal's stays below 129, because WithReceipts tells signal
  // statuses apart by comparing with ExitHungUp.
  ExitUsage = 64,
  ExitHungUp = 129,       // 128 + SIGHUP
  ExitInterrupted = 130,  // 128 + SIGINT
  ExitTerminated = 143,   // 128 + SIGTERM
};

// One line of the table: the status as a plain int, beside its text.
struct ExitStatusRow {
  int status;
  const char* meaning;
};

// What each status means: `--help` prints this table and a test holds the
// README's table to it.
inline constexpr ExitStatusRow ExitStatusTable[] = {
    {ExitOk, "Programming ok (with --check: the file loaded)"},
    {ExitFileMissing,
     "File does not exist (or cannot be read, or is not a regular file; or the --log file cannot be opened)"},
    {ExitAddressOutOfRange, "Address out of range (data outside 0000-7FFF)"},
    {ExitChecksumError, "Checksum error (bad checksum, bad hex digit, missing S9, S2/S3 records)"},
    {ExitCannotOpenPort, "Cannot open COM port"},
    {ExitNoResponse, "No response from QVR"},
    {ExitIllegalResponse, "Illegal response from QVR"},
    {ExitEraseError, "Erase error"},
    {ExitProgrammingError, "Programming error (the device refused a record, or answered out of step)"},
    {ExitPortError, "the serial port failed (adapter unplugged, I/O error)"},
    {ExitNoAcknowledge, "No response from target (a record was not acknowledged)"},
    {ExitKernelNotLoaded, "Can not load 'Velkor.a20' (the kernel is missing or broken; nothing was sent)"},
    {ExitSomeFailed,
     "not every device was programmed (several --port, or --repeat); each port's own result says why"},
    {ExitReceiptNotWritten,
     "a receipt could not be written to the --log file, or kept in the record or its spool; no board was "
     "programmed after it"},
    {ExitNoSerialNumber,
     "No serial number: the record cannot be reached, or the program's series has run past what the --serial "
     "format holds; the board was not started"},
    {ExitRecordUnusable,
     "the record cannot be used: --report cannot read it, its schema is newer than this qvr-program, or it "
     "was replaced, moved or deleted while the run went on"},
    {ExitSerialOverlap,
     "the --serial number would overwrite the program's own data (see --serial-overwrite)"},
    {ExitUsage, "wrong usage"},
    {ExitHungUp, "stopped by SIGHUP (the terminal closed); the port is closed"},
    {ExitInterrupted, "interrupted (Ctrl-C, SIGINT); the port is closed"},
    {ExitTerminated, "stopped by SIGTERM; the port is closed"},
};

}  // namespace qvr::run
