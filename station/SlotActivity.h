#pragma once

#include <QMetaType>
#include <string>

#include "download/Feedback.h"

namespace qvr::station {

// What a slot is doing, as its tile shows it.
enum class SlotState {
  Idle,              // the station does not run
  WaitingForRecord,  // no serial number for the next board until the record answers; tried every 5 s
  WaitingForBoard,   // probing its port for the next board
  Programming,
  AwaitingRemoval,  // the board it programmed is still in the fixture
  PortGone,         // the adapter or the server went away; tried again every second
  AwaitingLabel,    // the next board's label is to be scanned before it starts
  Alarm,            // stopped after failures in a row: the fixture is to be looked at
};

struct SlotActivity {
  SlotState state = SlotState::Idle;
  Phase phase = Phase::Probe;  // while programming
  int percent = -1;            // of the phase's steps; -1 for a phase without steps
  int seconds = -1;            // left of a phase with steps, waited in one without; -1 while unknown
  std::string reason;          // why the port is gone, as the system says; what the failures had in common

  bool operator==(const SlotActivity&) const = default;
};

}  // namespace qvr::station

Q_DECLARE_METATYPE(qvr::station::SlotActivity)
