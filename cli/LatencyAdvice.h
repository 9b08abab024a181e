#pragma once

#include <cstddef>
#include <string>

#include "ports/AdapterLatency.h"

namespace qvr::cli {

// What the adapter's latency timer may cost a download of `dataRecords`
// records and how to lower it; empty when the timer is 1 ms or less, which
// costs nothing worth saying.
std::string LatencyAdvice(const AdapterLatency& latency, std::size_t dataRecords);

}  // namespace qvr::cli
