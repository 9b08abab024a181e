/*
 * Copies the record options into run::RecordSettings, where --repeat becomes waitForNumber so that
 * a board waits for its serial number.
 */
#include "cli/RecordOptions.h"

namespace qvr::cli {

run::RecordSettings RecordSettingsOf(const Options& options) {
  return {.target = options.record,
          .station = options.station,
          .spool = options.spool,
          .serial = options.serial,
          .serialStart = options.serialStart,
          .serialOverwrite = options.serialOverwrite,
          .waitForNumber = options.repeat};
}

}  // namespace qvr::cli
