/*
 * Opens with POSIX open: O_NONBLOCK so a FIFO never waits, O_CLOEXEC against child processes,
 * O_NOCTTY so a terminal never becomes the controlling one.
 */
#include <fcntl.h>

#include "common/OpenFile.h"

namespace qvr {

int OpenFileForReading(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int OpenFileForAppending(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
}

}  // namespace qvr
