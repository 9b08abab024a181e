/*
 * Builds the record settings of a job. A record target that TargetFault faults is refused, with an
 * error naming the job file and the "record" key.
 */
#include "run/JobRecord.h"

#include <QString>

#include "run/RecordSession.h"

namespace qvr::run {

namespace {

// The job has checked the place already.
std::optional<SerialPlace> SerialOf(const Job& job) {
  std::string ignored;
  // The parse error is dropped; an empty serial gives no place at all.
  return job.serial.empty() ? std::nullopt : ParseSerialPlace(job.serial, ignored);
}

}  // namespace

std::optional<RecordSettings> JobRecordSettings(const Job& job, const std::string& jobFile,
                                                std::string& error) {
  if (!job.record.empty()) {
    // An empty record skips this check and still yields settings.
    if (const auto fault = TargetFault(QString::fromStdString(job.record))) {
      error = jobFile + ": \"record\": " + *fault;
      return std::nullopt;
    }
  }
  return RecordSettings{.target = job.record,
                        .station = job.station,
                        .serial = SerialOf(job),
                        .serialStart = job.serialStart,
                        .serialOverwrite = job.serialOverwrite};
}

}  // namespace qvr::run
