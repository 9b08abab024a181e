#include "cli/JobSettings.h"

#include "job/JobFile.h"

namespace qvr::cli {

bool TakeJob(Options& options, std::string& error) {
  const auto job = ReadJob(options.jobFile, error);
  if (!job) return false;
  options.file = job->program;
  options.kernel = job->kernel;
  options.logFile = job->log;
  options.ports.clear();
  for (const JobSlot& slot : job->slots) options.ports.push_back(slot.port);
  return true;
}

}  // namespace qvr::cli
