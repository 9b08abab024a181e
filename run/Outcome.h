#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/Downloader.h"
#include "download/Feedback.h"

namespace qvr::run {

// Seconds as every summary shows them: "7.0".
std::string OneDecimal(double value);

// What a board's receipt and row say of the line it was made on: who ran
// it, the order, the fixture, and the label scanned from the board. Empty
// where not known.
struct BoardTags {
  std::string operatorName;
  std::string lot;
  std::string slot;     // the fixture's name in a station's job
  std::string boardId;  // the label scanned from the board

  bool operator==(const BoardTags&) const = default;
};

// How the download into one device ended.
struct Outcome {
  std::string port;
  int board = 0;  // its number at a station, from 1; 0 elsewhere
  // None when no download began: the board needed a serial number and got none.
  std::optional<ProgramResult> result = ProgramResult::Programmed;
  std::optional<std::int64_t> serial;  // written into the board, with --serial
  int exitStatus = 0;
  Message message;     // the message that ended it; empty text when none
  std::string detail;  // what helps after a failure
  RunDetail run;
  double seconds = 0;
  BoardTags tags;
};

// The outcome of a download that ended with `result`, its message taken from
// the feedback and its detail worked out from where the download stopped.
Outcome MakeOutcome(const std::string& port, ProgramResult result, std::optional<Message> message,
                    const RunDetail& run, double seconds);

// How the run of `downloader` that ended with `result` came out; a port that
// could not be opened has the plain message and the system's reason as the
// line that helps.
Outcome OutcomeOf(const Downloader& downloader, const std::string& port, ProgramResult result,
                  std::optional<Message> message, double seconds);

// The port went away, or never was there: an adapter unplugged, a server gone.
bool PortGone(const Outcome& outcome);
// At a station, a run that no device answered is no board: the next one is
// not in place yet, or the port went away while it waited for one.
bool NoBoardYet(const Outcome& outcome);

// True when `text` begins with the port's name, as the port's own errors
// do: it needs no other mention of the port.
bool NamesPort(const std::string& port, const std::string& text);

// "Sent 1234 bytes and 12 records (12 acknowledged) in 2.1 s; the line alone takes 1.3 s at 9600 baud".
std::string SummaryLine(const Outcome& outcome);

}  // namespace qvr::run
