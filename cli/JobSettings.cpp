#include "cli/JobSettings.h"

#include "cli/RunRecord.h"
#include "images/SerialNumber.h"
#include "job/JobFile.h"

namespace qvr::cli {

namespace {

// The job has checked the place already.
std::optional<SerialPlace> SerialOf(const Job& job) {
  std::string ignored;
  return job.serial.empty() ? std::nullopt : ParseSerialPlace(job.serial, ignored);
}

}  // namespace

bool TakeJob(Options& options, std::string& error) {
  const auto job = ReadJob(options.jobFile, error);
  return job && ApplyJob(*job, options.jobFile, options, error);
}

bool ApplyJob(const Job& job, const std::string& jobFile, Options& options, std::string& error) {
  if (!job.record.empty()) {
    if (const auto fault = TargetFault(QString::fromStdString(job.record))) {
      error = jobFile + ": \"record\": " + *fault;
      return false;
    }
  }
  options.file = job.program;
  options.kernel = job.kernel;
  options.logFile = job.log;
  options.ports.clear();
  for (const JobSlot& slot : job.slots) options.ports.push_back(slot.port);
  options.record = job.record;
  options.serial = SerialOf(job);
  options.serialStart = job.serialStart;
  options.serialOverwrite = job.serialOverwrite;
  options.station = job.station;
  return true;
}

}  // namespace qvr::cli
