#include "station/LoadedJob.h"

#include "images/LoadDiagnostics.h"
#include "images/LoadMessages.h"
#include "job/JobFile.h"
#include "run/JobRecord.h"

namespace qvr::station {

namespace {

// The kernel's load failure is said once, below, with where the file went wrong.
class NoMessages : public MessageSink {
 public:
  void ShowMessage(const Message&) override {}
};

}  // namespace

std::unique_ptr<LoadedJob> LoadJob(const std::string& fileName, std::string& error) {
  auto job = ReadJob(fileName, error);
  // A record the station could not use (a URL with a password) keeps the job from opening, never shown.
  if (!job || !run::JobRecordSettings(*job, fileName, error)) return nullptr;
  auto loaded = std::make_unique<LoadedJob>(LoadedJob{.file = fileName, .job = std::move(*job)});
  NoMessages messages;
  LoadReport kernelReport;
  loaded->images.Initialize(messages, loaded->job.kernel, &kernelReport);
  if (!loaded->images.KernelLoaded) {
    error = KernelLoadFailedMessage().text + ": " + LoadFailureWhere(loaded->job.kernel, kernelReport);
    return nullptr;
  }
  loaded->images.LoadProgram(loaded->job.program, &loaded->program);
  if (!loaded->images.FileLoaded) {
    error = LoadFailedMessage(loaded->images.LoadStatus).text + ": " +
            LoadFailureWhere(loaded->job.program, loaded->program);
    return nullptr;
  }
  loaded->facts = run::DescribeFiles(loaded->job.program, loaded->job.kernel, loaded->program);
  return loaded;
}

}  // namespace qvr::station
