/*
 * Gathers the names and SHA-256 digests of the program and its kernel, plus the program's filled
 * address ranges, into one FileFacts value.
 */
#include "run/FileFacts.h"

#include "images/HexFormat.h"
#include "run/FileDigest.h"

namespace qvr::run {

FileFacts DescribeFiles(const std::string& program, const std::string& kernel, const LoadReport& report) {
  FileFacts file{.name = program,
                 .sha256 = FileSha256(program),
                 .kernelName = kernel,
                 .kernelSha256 = FileSha256(kernel)};
  // Each range is written as its first and last address in hex, joined by a dash.
  for (const AddressRange& range : report.ranges)
    file.ranges.push_back(HexText(range.first, 4) + "-" + HexText(range.last, 4));
  return file;
}

}  // namespace qvr::run
