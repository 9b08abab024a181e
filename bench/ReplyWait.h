#pragma once

namespace qvr::bench {

// Prints how long a 100 ms wait for a reply really lasts on a silent line.
void ReportReplyWait();

}  // namespace qvr::bench
