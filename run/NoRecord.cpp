// The record in a build without Qt SQL (QVR_RECORD off, as for Windows):
// every use of it says so.
#include "run/ExitCodes.h"
#include "run/RecordSession.h"

namespace qvr::run {

std::unique_ptr<RecordSession> OpenRecord(const RecordSettings&, const FileFacts&, const LoadReport&,
                                          const Images&, NoticeSink&, const std::atomic<bool>&,
                                          std::optional<Refusal>& refusal) {
  refusal = Refusal{
      ExitRecordUnusable, {"No record in this build", "qvr-program", MessageIcon::Error}, NoRecordText};
  return nullptr;
}

std::optional<std::string> TargetFault(const QString&) { return std::nullopt; }

std::optional<NextSerial> RecordedNextSerial(const RecordSettings&, const std::string&, std::string& error) {
  error = NoRecordText;
  return std::nullopt;
}

}  // namespace qvr::run
