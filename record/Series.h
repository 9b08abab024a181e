#pragma once

#include <QString>

namespace qvr::record {

// A program's series of serial numbers: keyed by the program file's SHA-256,
// so that every build of a program has its own.
struct Series {
  QString programSha256;
  qint64 first = 1;    // the first number of a new series, and the lowest any board gets
  qint64 largest = 0;  // the largest number the format holds
};

}  // namespace qvr::record
