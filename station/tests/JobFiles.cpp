/*
 * Test helpers. JobFolder copies the example kernel and the demo program into a folder when it is
 * built. Each Write then writes bench.qvrjob there, naming those two files, so every Write to the
 * same folder replaces the same file. Receipts reads a log that holds one JSON object per line.
 */
#include "station/tests/JobFiles.h"

#include <QJsonDocument>
#include <fstream>

#include "images/Image.h"
#include "job/JobFile.h"
#include "ui/tests/Examples.h"

namespace qvr::test {

JobFolder::JobFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
  CopyExample(KernelFileName, folder_);
  CopyExample("demo-program.a20", folder_);
}

std::string JobFolder::Write(const std::string& name, const std::vector<JobSlot>& slots,
                             const std::string& log) const {
  const std::string file = (folder_ / "bench.qvrjob").string();
  const Job job{.name = name,
                .program = (folder_ / "demo-program.a20").string(),
                .kernel = (folder_ / KernelFileName).string(),
                .log = (folder_ / log).string(),
                .slots = slots};
  std::string error;
  if (!WriteJob(job, file, error)) throw std::runtime_error(error);
  return file;
}

// A missing log gives an empty vector. A line that is not JSON gives an empty object, not an
// error.
std::vector<QJsonObject> Receipts(const std::filesystem::path& log) {
  std::vector<QJsonObject> receipts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    receipts.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return receipts;
}

}  // namespace qvr::test
