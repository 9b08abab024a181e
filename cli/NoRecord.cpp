// The record in a qvr-program built without Qt SQL (QVR_RECORD off, as for
// Windows): every use of it says so.
#include "cli/RunRecord.h"
#include "run/ExitCodes.h"

namespace qvr::cli {

namespace {

constexpr char NoRecordText[] =
    "This qvr-program was built without Qt SQL and keeps no record: use --record, --report and the serial "
    "numbers with a qvr-program built with it";

}  // namespace

std::unique_ptr<RunRecord> OpenRecord(const Options&, const run::FileFacts&, const LoadReport&, const Images&,
                                      Screen&, const std::atomic<bool>&, std::optional<Refusal>& refusal) {
  refusal = Refusal{
      run::ExitRecordUnusable, {"No record in this build", "qvr-program", MessageIcon::Error}, NoRecordText};
  return nullptr;
}

std::optional<std::string> TargetFault(const QString&) { return std::nullopt; }

int ReportRecord(const Options&, std::ostream&, std::ostream& err) {
  err << NoRecordText << '\n';
  return run::ExitRecordUnusable;
}

std::optional<qint64> RecordedNextSerial(const Options&, std::ostream&, std::ostream& err) {
  err << NoRecordText << '\n';
  return std::nullopt;
}

}  // namespace qvr::cli
