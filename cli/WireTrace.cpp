/*
 * Writes each byte seen on the wire as one timestamped line, and each timeout as a line of its
 * own.
 */
#include "cli/WireTrace.h"

#include <cstdio>

#include "images/HexFormat.h"

namespace qvr::cli {

void WireTrace::Stamp() {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  char text[16];
  // Seconds with microseconds, padded to ten characters: 1.5 s prints as "  1.500000 ".
  std::snprintf(text, sizeof text, "%10.6f ", elapsed.count());
  out_ << text;
}

void WireTrace::Line(const char* direction, std::uint8_t byte) {
  Stamp();
  out_ << direction << HexText(byte, 2);
  if (byte >= 0x20 && byte < 0x7F) out_ << "  '" << static_cast<char>(byte) << '\'';
  out_ << '\n';
}

void WireTrace::TimedOut(int timeoutMs) {
  Stamp();
  out_ << "< nothing within " << timeoutMs << " ms\n";
}

}  // namespace qvr::cli
