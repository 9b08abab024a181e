#pragma once

#include <QStyle>

#include "station/TileText.h"

namespace qvr::station {

// How a verdict looks: a background light enough for dark text on it, the
// text's colour, and an icon, so that no one has to tell it by colour alone.
struct VerdictLook {
  const char* background;
  const char* text;
  QStyle::StandardPixmap icon;
};

VerdictLook LookOf(Verdict verdict);
// A slot that waits for the record: no verdict's colour, and an icon of its own.
VerdictLook WaitingForRecordLook();

}  // namespace qvr::station
