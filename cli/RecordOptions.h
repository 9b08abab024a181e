#pragma once

#include "cli/Options.h"
#include "run/RecordSettings.h"

namespace qvr::cli {

// What --record and the options that go with it ask of the record; with
// --repeat a board waits for its serial number while the record is away.
run::RecordSettings RecordSettingsOf(const Options& options);

}  // namespace qvr::cli
