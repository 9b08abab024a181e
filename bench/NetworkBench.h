#pragma once

#include "images/Images.h"

namespace qvr::bench {

// Times the full download through Debian's ser2net on this machine (raw TCP
// and RFC 2217) against the same download on a pseudo-terminal, and prints
// the time each handshake adds and the tool's own CPU time per handshake.
void ReportNetworkDownloads(const Images& images);

}  // namespace qvr::bench
