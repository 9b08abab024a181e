#pragma once

#include "station/SlotActivity.h"
#include "station/TileText.h"

namespace qvr::station {

// The signs a tile draws beside its word, so that no one has to tell a
// state by its colour alone.
enum class Sign {
  Tick,       // PASS
  Cross,      // FAIL
  Warning,    // INTERRUPTED
  Clock,      // waiting for the record
  ArrowDown,  // ready for a board
  Hourglass,  // programming
  ArrowUp,    // take the board out
  Unplugged,  // port gone
  Square,     // stopped
  Barcode,    // scan the label
  Bell,       // the fixture's alarm
};

// How a verdict or a state looks: a background, the text's colour on it,
// and a sign; no two alike.
struct VerdictLook {
  const char* background;
  const char* text;
  Sign sign;
};

VerdictLook LookOf(Verdict verdict);
// A slot that waits for the record: no verdict's colour, and a sign of its own.
VerdictLook WaitingForRecordLook();
// A state with no verdict to show.
VerdictLook StateLook(SlotState state);

}  // namespace qvr::station
