#pragma once

#include <string>
#include <vector>

#include "images/LoadHexFile.h"

namespace qvr::run {

// The files every port receives.
struct FileFacts {
  std::string name;
  std::string sha256;               // hex; empty when the file cannot be read
  std::vector<std::string> ranges;  // "0000-01FF", the addresses the file fills
  std::string kernelName;
  std::string kernelSha256;
};

// The facts of `program` and `kernel` for the receipts: names, digests, and
// the ranges `report` found in the program.
FileFacts DescribeFiles(const std::string& program, const std::string& kernel, const LoadReport& report);

}  // namespace qvr::run
