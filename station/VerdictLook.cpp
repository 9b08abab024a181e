/*
 * Gives each verdict and each slot state a background colour, a text colour on it, and a sign, as
 * hex colour strings. Interrupted and Alarm are handled by the return after their switch.
 * StateLook sends WaitingForRecord to WaitingForRecordLook, so that state looks the same wherever
 * it is shown.
 */
#include "station/VerdictLook.h"

namespace qvr::station {

VerdictLook LookOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return {"#d4f5dc", "#0b5d1e", Sign::Tick};
    case Verdict::Fail:
      return {"#fbd5d2", "#8c1d18", Sign::Cross};
    case Verdict::Interrupted:
      break;
  }
  return {"#ffe9b8", "#6b4500", Sign::Warning};
}

VerdictLook WaitingForRecordLook() { return {"#dbe6f6", "#1b3a66", Sign::Clock}; }

VerdictLook StateLook(SlotState state) {
  switch (state) {
    case SlotState::Idle:
      return {"#b9c0c8", "#1b222a", Sign::Square};
    case SlotState::WaitingForRecord:
      return WaitingForRecordLook();
    case SlotState::WaitingForBoard:
      return {"#ffffff", "#202020", Sign::ArrowDown};
    case SlotState::Programming:
      return {"#e6dcf7", "#3f1d70", Sign::Hourglass};
    case SlotState::AwaitingRemoval:
      return {"#f7dcef", "#6b1b55", Sign::ArrowUp};
    case SlotState::PortGone:
      return {"#dcdcdc", "#3c3c3c", Sign::Unplugged};
    case SlotState::AwaitingLabel:
      return {"#d2f1ef", "#0b4f4c", Sign::Barcode};
    case SlotState::Alarm:
      break;
  }
  // The alarm reverses the usual scheme: a dark red background with white text, where every other
  // look has a light background and dark text.
  return {"#8c1d18", "#ffffff", Sign::Bell};
}

}  // namespace qvr::station
