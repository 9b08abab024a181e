#pragma once

namespace qvr::bench {

// Times full downloads (kernel and all 256 records) against a simulated
// device that answers at once, and prints the tool's own time beside the
// time the same exchange takes on a 9600-baud line.
void ReportInstantDownload();

}  // namespace qvr::bench
