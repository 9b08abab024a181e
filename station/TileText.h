#pragma once

#include <optional>
#include <string>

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

// "Waiting for a board", "Kernel upload 45 % · 3 s left", "Take the board out", ...
std::string StateText(const SlotActivity& activity);
// What the state leaves out, in small type: why the port is gone.
std::string StateNote(const SlotActivity& activity);

// Under the verdict: the board, its serial number when it has one, and its
// time for a pass; the outcome's message for a failure (its helping line is
// told apart).
std::string ResultText(const run::Outcome& outcome);

// "3 passed · 1 failed · 120 boards/h"; boards per hour once the station has
// run for a minute, before which they would say little.
std::string CountsText(const BoardCounts& counts, double runningSeconds);

// All of a tile in one sentence, for a screen reader.
std::string SpokenTile(const std::string& name, const std::string& port, const SlotActivity& activity,
                       const std::optional<run::Outcome>& last, const BoardCounts& counts);

}  // namespace qvr::station
