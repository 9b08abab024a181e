#include "cli/JobSettings.h"

#include "job/JobFile.h"
#include "run/JobRecord.h"

namespace qvr::cli {

bool TakeJob(Options& options, run::RecordSettings& record, std::string& error) {
  const auto job = ReadJob(options.jobFile, error);
  if (!job) return false;
  auto jobRecord = run::JobRecordSettings(*job, options.jobFile, error);
  if (!jobRecord) return false;
  jobRecord->spool = record.spool;
  jobRecord->waitForNumber = record.waitForNumber;
  record = *jobRecord;
  options.file = job->program;
  options.kernel = job->kernel;
  options.logFile = job->log;
  options.ports.clear();
  for (const JobSlot& slot : job->slots) options.ports.push_back(slot.port);
  return true;
}

}  // namespace qvr::cli
