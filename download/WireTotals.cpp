/*
 * Sums the fixed parts of a clean download (probe, sync, the kernel with its length, the end
 * record) and each data record's share, for a given number of data records.
 */
#include "download/WireTotals.h"

#include "download/Wire.h"

namespace qvr {

WireTotals WireTotalsFor(std::size_t dataRecords) {
  constexpr std::size_t probe = 1;
  constexpr std::size_t sync = 1;
  constexpr std::size_t eraseResult = 1;
  constexpr std::size_t kernel = sizeof KernelLength + KernelSize;
  const std::size_t records = dataRecords * DataRecordLength;
  WireTotals totals{.dataRecords = dataRecords,
                    .answers = probe + sync + KernelHandshakes + eraseResult + dataRecords,
                    .kernelAnswers = KernelHandshakes,
                    .drains = dataRecords + 1,
                    .hostBytes = probe + sync + kernel + records + EndRecordLength};
  // Each answer is counted as one byte on the line.
  totals.lineBytes = totals.hostBytes + totals.answers;
  totals.programLineBytes = records + dataRecords + EndRecordLength;
  return totals;
}

}  // namespace qvr
