#pragma once

#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include "job/Job.h"

namespace qvr::test {

// A folder with the demo kernel and the demo program, and jobs written into it.
class JobFolder {
 public:
  explicit JobFolder(std::filesystem::path folder);

  // A job named `name` that programs the demo program into `slots`, its
  // receipts in `log` (relative to the folder); the job file's path.
  std::string Write(const std::string& name, const std::vector<JobSlot>& slots,
                    const std::string& log = "receipts.jsonl") const;

  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The receipts a job's log holds, one object a line.
std::vector<QJsonObject> Receipts(const std::filesystem::path& log);

}  // namespace qvr::test
