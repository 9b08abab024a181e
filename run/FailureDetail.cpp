/*
 * Builds the sentence that explains a failed run, from the ProgramResult and the RunDetail the
 * download left behind: which phase it reached, which record it sent, and what byte the device
 * answered. FailureDetail chooses by result and hands the no-answer case to NoResponseDetail,
 * which chooses by phase. PhaseTitle and PhaseKey name a phase for readers and as a short key.
 * Most texts end with the same advice to reset the device into bootstrap mode.
 */
#include "run/FailureDetail.h"

#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "images/HexFormat.h"

namespace qvr::run {

namespace {

constexpr char ResetAndRetry[] = "reset the device into bootstrap mode and try again";

// Whole seconds are written in seconds and anything else in milliseconds: 2000 gives "2 s", 1500
// gives "1500 ms".
std::string Seconds(int milliseconds) {
  return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                  : std::to_string(milliseconds) + " ms";
}

// Names the record by the count of records sent and by its block's address range, from the offset
// to offset plus BlockSize minus one, each in four hex digits.
std::string RecordText(const RunDetail& run) {
  return "Record " + std::to_string(run.recordsSent) + " (" + HexText(run.recordOffset, 4) + "-" +
         HexText(run.recordOffset + BlockSize - 1, 4) + ")";
}

std::string NoResponseDetail(const RunDetail& run, const std::string& port) {
  // A run that has announced no phase yet is treated as having failed at the probe.
  switch (run.phase.value_or(Phase::Probe)) {
    case Phase::Probe:
      return "No answer to " + std::to_string(ProbeAttempts) + " probes (00), " + Seconds(ProbeReplyMs) +
             " each: reset the device into bootstrap mode, and check that it is " +
             (run.onNetwork ? "wired to the serial port that " + port + " reaches" : "on " + port) +
             " and that the cable is plugged in";
    case Phase::Sync:
      return "The device answered the probe but not the sync (55; expected AA within " +
             Seconds(SyncReplyMs) + "): " + ResetAndRetry;
    case Phase::Kernel:
      // When no kernel byte has been echoed yet, the first exchange, the kernel length, got no
      // echo.
      if (run.kernelBytesSent == 0)
        return "No echo of the kernel length within " + Seconds(KernelByteReplyMs) +
               ": check the cable, then " + ResetAndRetry;
      return "The device stopped answering at kernel byte " + std::to_string(run.kernelBytesSent) + " of " +
             std::to_string(KernelSize) + " (no echo within " + Seconds(KernelByteReplyMs) +
             "): check the cable, then " + ResetAndRetry;
    case Phase::Erase:
      return "No erase result within " + Seconds(EraseReplyMs) +
             " after the kernel (expected AA): " + ResetAndRetry + "; check that " + KernelFileName +
             " is the kernel for this device";
    case Phase::Records:
    case Phase::EndRecord:
      // The record phases, and any phase outside the enum, get only the general sentence below.
      break;
  }
  return "The device stopped answering: " + std::string(ResetAndRetry);
}

// "nothing" when the run recorded no reply byte.
std::string ReplyText(const RunDetail& run) { return run.reply ? HexText(*run.reply, 2) : "nothing"; }

}  // namespace

std::string PhaseTitle(Phase phase) {
  switch (phase) {
    case Phase::Probe:
      return "Waking the device (probe)";
    case Phase::Sync:
      return "Sync";
    case Phase::Kernel:
      return "Kernel upload";
    case Phase::Erase:
      return "Waiting for the erase";
    case Phase::Records:
      return "Program records";
    case Phase::EndRecord:
      // The end record, and any value outside the enum, reach the title after the switch.
      break;
  }
  return "End record";
}

// Lowercase, hyphenated keys, one per phase; the end record and any value outside the enum give
// "end-record".
std::string PhaseKey(Phase phase) {
  switch (phase) {
    case Phase::Probe:
      return "probe";
    case Phase::Sync:
      return "sync";
    case Phase::Kernel:
      return "kernel";
    case Phase::Erase:
      return "erase";
    case Phase::Records:
      return "records";
    case Phase::EndRecord:
      break;
  }
  return "end-record";
}

std::string FailureDetail(ProgramResult result, const RunDetail& run, const std::string& port) {
  switch (result) {
    case ProgramResult::Programmed:
    case ProgramResult::NoFileLoaded:
    case ProgramResult::KernelNotLoaded:
    case ProgramResult::CannotOpenPort:
      // Success and the three endings above give an empty detail.
      return "";
    case ProgramResult::NoResponse:
      return NoResponseDetail(run, port);
    case ProgramResult::IllegalResponse:
      return "The sync (55) was answered with " + ReplyText(run) + ", expected AA: " + ResetAndRetry +
             ", and check that the device is on " + port;
    case ProgramResult::EraseError:
      return "The erase result was " + ReplyText(run) +
             ", expected AA: the device could not erase its memory; " + ResetAndRetry;
    case ProgramResult::ProgrammingError:
      return RecordText(run) + " was refused with " + ReplyText(run) + ", expected 06: " + ResetAndRetry +
             "; check that the program file is meant for this device";
    case ProgramResult::OutOfStep:
      return "The device sent " + ReplyText(run) +
             " when no answer was due: check that nothing else talks on the line, then " + ResetAndRetry;
    case ProgramResult::NoAcknowledge:
      return RecordText(run) + " got no answer within " + Seconds(RecordReplyMs) +
             " (expected 06): check the cable, then " + ResetAndRetry;
    case ProgramResult::PortFailure: {
      // Only a phase that was announced is named.
      const std::string when = run.phase ? " during \"" + PhaseTitle(*run.phase) + "\"" : " before the probe";
      // A port on a serial device server fails for reasons of the network
      // and the server, not of a cable on this PC.
      if (run.onNetwork) {
        return "The connection to the serial device server failed" + when +
               ": check that the server is running and reachable and that nothing else uses its port, then " +
               ResetAndRetry;
      }
      return "The line failed" + when + ": check that the adapter and the cable are plugged in, then " +
             ResetAndRetry;
    }
    case ProgramResult::Interrupted:
      break;
  }
  // Interrupted, and any value outside the enum, get only the advice for the next run.
  return "Reset the device into bootstrap mode before the next run";
}

}  // namespace qvr::run
