#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvr::bench {

// Writes into `folder` a program of `records` data records of random data
// (the benchmark's images, as S-records), the demo kernel, and a job that
// programs them into a slot on each of `ports`; the job file's path.
std::string WriteBenchJob(const std::filesystem::path& folder, std::size_t records,
                          const std::vector<std::string>& ports);

}  // namespace qvr::bench
