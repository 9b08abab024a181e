/*
 * Replaces the command-line options with those a job file names. Runs whose boards must be scanned
 * for labels are refused.
 */
#include "cli/JobSettings.h"

#include "job/JobFile.h"
#include "run/JobRecord.h"

namespace qvr::cli {

bool TakeJob(Options& options, run::RecordSettings& record, run::Production& production, std::string& error) {
  const auto job = ReadJob(options.jobFile, error);
  if (!job) return false;
  // Scanning needs one label prompt per board, which a console shared by all ports cannot give.
  // The job's name leads the error.
  if (job->scan) {
    error = options.jobFile +
            ": \"scan\" asks for each board's label before it starts: run this job in qvr-station";
    return false;
  }
  auto jobRecord = run::JobRecordSettings(*job, options.jobFile, error);
  if (!jobRecord) return false;
  // The spool folder and the wait-for-number setting come from the command line, not from the job.
  // They are copied into the job's settings before those replace `record`.
  jobRecord->spool = record.spool;
  jobRecord->waitForNumber = record.waitForNumber;
  record = *jobRecord;
  production = run::ProductionOf(*job, production.operatorName);
  options.file = job->program;
  options.kernel = job->kernel;
  options.logFile = job->log;
  // Ports and slots are rebuilt in step, so ports[i] is the port of the slot named slots[i].
  options.ports.clear();
  options.slots.clear();
  for (const JobSlot& slot : job->slots) {
    options.ports.push_back(slot.port);
    options.slots.push_back(slot.name);
  }
  return true;
}

}  // namespace qvr::cli
