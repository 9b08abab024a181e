// --report in a qvr-program built without Qt SQL (QVR_RECORD off, as for Windows).
#include "cli/ReportCommand.h"
#include "run/ExitCodes.h"
#include "run/RecordSession.h"

namespace qvr::cli {

int ReportRecord(const Options&, std::ostream&, std::ostream& err) {
  err << run::NoRecordText << '\n';
  return run::ExitRecordUnusable;
}

}  // namespace qvr::cli
