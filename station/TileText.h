#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/Outcome.h"
#include "station/BoardCounts.h"
#include "station/SlotActivity.h"

namespace qvr::station {

// How the last board of a slot came out, as the tile says it in large type.
enum class Verdict { Pass, Fail, Interrupted };

Verdict VerdictOf(const run::Outcome& outcome);
// "PASS", "FAIL", "INTERRUPTED".
std::string VerdictWord(Verdict verdict);

// What a tile shows in large type in place of a verdict while its slot waits
// for the record, and under it: plainly no pass, and no board to take out.
inline constexpr char WaitingForRecordWord[] = "WAITING";
inline constexpr char WaitingForRecordText[] = "No serial number until the record answers";

// The word a tile shows in large type for a state with no verdict to show:
// "READY", "BUSY", "NO PORT", "STOPPED", ... each a word of its own.
std::string StateWord(SlotState state);
// Every word a tile can show in large type, for the size of its type.
const std::vector<std::string>& EveryWord();

// "Waiting for a board", "Kernel upload 45 % · 3 s left", "Take the board out", ...
std::string StateText(const SlotActivity& activity);
// What the state leaves out, in small type: why the port is gone, what a
// fixture's failures had in common.
std::string StateNote(const SlotActivity& activity);

// Where a failed board goes: "Put the board in the reject tray", or in the
// tray `reject` the job names.
std::string RejectText(const std::string& reject);
// "Check fixture A1".
std::string AlarmText(const std::string& slotName);

// Under the verdict: the board, its serial number when it has one, and its
// time for a pass; the outcome's message for a failure (its helping line is
// told apart).
std::string ResultText(const run::Outcome& outcome);
// A board whose verdict may no longer be that of the board in the fixture
// (the station stopped, the port went away), in small type and without the
// verdict's word: "Previous board passed · Board 2 · 7.0 s".
std::string PreviousText(const run::Outcome& outcome);

// "3 passed · 1 failed · 120 boards/h"; boards per hour once the station has
// run for a minute, before which they would say little.
std::string CountsText(const BoardCounts& counts, double runningSeconds);

// What a tile says, for a screen reader to read as one sentence.
struct TileSpeech {
  std::string name;
  std::string port;
  std::string instruction;  // what the tile says in large type under the word
  std::string note;         // in small type beside it; empty when none
  std::optional<run::Outcome> last;
  bool previous = false;  // the last board's verdict may not be that of the board in the fixture
  BoardCounts counts;
};

std::string SpokenTile(const TileSpeech& tile);

}  // namespace qvr::station
