#pragma once

#include <string>

#include "images/LoadHexFile.h"
#include "images/Message.h"

namespace qvr {

// The window's own texts, beside those it shares with the command line.

// A download the user stopped: the port it used is closed.
Message InterruptedMessage(const std::string& port);

// Asked before a running download is stopped; `closing` when the window
// is to close as well.
std::string StopQuestion(const std::string& port, bool closing);

// Said before the reset prompt when the program file changed since it was loaded.
std::string ReloadedNote(const std::string& fileName);

// The line after "Can not load 'Velkor.a20'": where the kernel was looked
// for, or where it went wrong, and what to do. `folder` is the current one.
std::string KernelDetail(const std::string& folder, LoadResult status, const LoadReport& report);

// The tooltip of a radio button that opens `port`.
std::string PortTip(const std::string& port);

}  // namespace qvr
