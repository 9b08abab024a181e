#pragma once

#include <QCoreApplication>
#include <cstddef>

namespace qvr::bench {

struct BenchOptions {
  std::size_t pacedRecords = 16;
  bool recordOnly = false;  // only the record's figures
};

// Reads the command line; prints help or an error and exits when asked to or
// when it is wrong.
BenchOptions ParseBenchOptions(const QCoreApplication& application);

}  // namespace qvr::bench
