#pragma once

#include <string>

namespace qvr {

// File names are UTF-8 throughout the tool. These open a file by such a name
// in binary mode, the bytes as they are on disk (Windows' text mode would
// end the data at 0x1A and drop the CR of CR LF), kept from child
// processes. Each returns a descriptor, or -1 with errno set.

// For reading, without ever blocking: a FIFO or a device opens at once.
int OpenFileForReading(const std::string& name);

// For appending, created (rw-r--r--) when missing, without waiting: a FIFO
// that nobody reads from fails (ENXIO) instead of waiting for a reader.
int OpenFileForAppending(const std::string& name);

}  // namespace qvr
