/*
 * Writes the output files a finished session's options ask for: kernel bytes, the 32768-byte image
 * and raw wire bytes. Each goes to its configured path, with ".N" appended when numbering is on.
 * Each file is created or truncated, then written in a loop until every byte is out.
 */
#include "sim/SessionFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "common/FileDescriptor.h"
#include "sim/SystemError.h"

namespace qvr::sim {

namespace {

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.IsOpen()) {
    ThrowErrno("open " + path);
  }
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) {
      ThrowErrno("write " + path);
    }
    // An EINTR leaves `written` at -1, which is clamped to 0 so the same bytes are retried.
    bytes = bytes.subspan(static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
  }
}

}  // namespace

void WriteSessionFiles(const SimOptions& options, const SessionResult& result, int session) {
  // With numbering on, session 3 and path "img.bin" give "img.bin.3".
  const std::string number = options.numberFiles ? "." + std::to_string(session) : "";
  if (!options.kernelOut.empty()) {
    WriteFile(options.kernelOut + number, result.kernel);
  }
  if (!options.imageOut.empty()) {
    WriteFile(options.imageOut + number, result.image);
  }
  if (!options.wireOut.empty()) {
    WriteFile(options.wireOut + number, result.wire);
  }
}

}  // namespace qvr::sim
