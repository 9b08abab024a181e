#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qvr::fuzz {

// A broken promise must stop the fuzzer, so that it keeps the input.
inline void AbortOnFaults(const std::vector<std::string>& faults) {
  if (faults.empty()) return;
  for (const std::string& fault : faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  std::abort();
}

}  // namespace qvr::fuzz
