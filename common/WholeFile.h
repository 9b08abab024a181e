#pragma once

#include <string>
#include <string_view>

namespace qvr {

// Every file the tool writes for the user (a job, a chart, a table, a spooled
// receipt) is written whole or not at all, so that a full disk or a crash
// never leaves a short file where a good one was or where a reader expects
// one. Each returns false with `error` set to the system's own reason
// (strerror, Windows' text) when it could not; the caller names the file.

// Makes `bytes` the content of the file `name` (UTF-8): written into a
// temporary file in the same folder, flushed to the disk, its size checked,
// then renamed over `name`. On failure the temporary file is removed and the
// file named, if any, stays as it was. A symbolic link is written through.
bool WriteWholeFile(const std::string& name, std::string_view bytes, std::string& error);

// Appends `bytes` to the file open for appending as `fd`, and flushes it to
// the disk. A regular file takes them whole or not at all: what part of them
// went in before a failure is taken back (the file cut to its size before),
// under a lock that other writers of the tool take too. Other files (a FIFO)
// take them in one write.
bool AppendWhole(int fd, std::string_view bytes, std::string& error);

}  // namespace qvr
