/*
 * Writes the benchmark's files into a folder: a program made from random images as S1 records, a
 * copy of the example kernel, and a job file with one slot per port. The job's log of receipts
 * goes into the same folder.
 */
#include "station/bench/BenchJob.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "bench/BenchImages.h"
#include "job/JobFile.h"
#include "tests/support/SRecords.h"

namespace qvr::bench {

namespace {

// S1 records of 32 bytes, the form of the files a bench gets.
constexpr std::size_t RecordBytes = 32;

// Walks the image in steps of RecordBytes, so its size is taken to be a multiple of 32. A chunk
// that is all 0xFF gets no record, and the file ends with an S9 record.
void WriteProgram(const std::filesystem::path& file, const Image& image) {
  std::ofstream out(file, std::ios::binary);
  for (std::size_t address = 0; address < image.size(); address += RecordBytes) {
    const std::vector<std::uint8_t> data(image.begin() + static_cast<std::ptrdiff_t>(address),
                                         image.begin() + static_cast<std::ptrdiff_t>(address + RecordBytes));
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t byte) { return byte == 0xFF; })) continue;
    out << test::SRecord(1, static_cast<std::uint16_t>(address), data);
  }
  out << test::S9();
}

}  // namespace

std::string WriteBenchJob(const std::filesystem::path& folder, std::size_t records,
                          const std::vector<std::string>& ports) {
  const Images images = RandomImages(records);
  const std::filesystem::path program = folder / "bench.a20";
  WriteProgram(program, *images.ProgramImage);
  const std::filesystem::path kernel = folder / KernelFileName;
  // overwrite_existing lets a second run write into the same folder without failing on the kernel
  // that is already there.
  std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES_DIR) / KernelFileName, kernel,
                             std::filesystem::copy_options::overwrite_existing);
  Job job{.name = "Benchmark", .program = program, .kernel = kernel, .log = folder / "receipts.jsonl"};
  for (const std::string& port : ports)
    job.slots.push_back({"S" + std::to_string(job.slots.size() + 1), port});
  const std::string file = (folder / "bench.qvrjob").string();
  std::string error;
  // A job that cannot be written becomes an exception that carries WriteJob's message.
  if (!WriteJob(job, file, error)) throw std::runtime_error(error);
  return file;
}

}  // namespace qvr::bench
