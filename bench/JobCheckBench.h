#pragma once

namespace qvr::bench {

// The time a station takes to check a job of 1,000 slots before it opens
// it (names, ports and the duplicate check, each port resolved once):
// half of them serial ports, half network ports on one server.
void ReportJobCheck();

}  // namespace qvr::bench
