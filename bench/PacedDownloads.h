#pragma once

#include <cstddef>

namespace qvr::bench {

// Programs `records` data records into one simulated device on a line paced
// at 9600 baud, then into four at once, each on its own thread and port, and
// prints the wall time of each run, their ratio, and the tool's CPU time per
// device as a share of the line time.
void ReportPacedDownloads(std::size_t records);

}  // namespace qvr::bench
