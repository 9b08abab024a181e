/*
 * Sorts a copy and takes the upper middle value. The values must not be empty.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace qvr::bench {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace qvr::bench
