#pragma once

#include <cstddef>

namespace qvr::bench {

// Times a download of the kernel and `records` records through Debian's
// ser2net on this machine (raw TCP and RFC 2217) against the same download on
// a pseudo-terminal, the device paced at the line's rate, and prints the time
// each handshake adds and the tool's own CPU time per handshake.
void ReportNetworkDownloads(std::size_t records);

}  // namespace qvr::bench
