/*
 * Writes out, byte by byte, what a host must send: zero probes, the sync with the kernel's length
 * and kernel, 128-byte hex data records and the end record, which Concat joins in the order a test
 * lists them.
 */
#include "tests/support/ExpectedWire.h"

#include <cstdio>
#include <string>

namespace qvr::test {

Bytes Probes(int count) { return Bytes(static_cast<std::size_t>(count), 0x00); }

Bytes SyncAndKernel(const Image& kernel) {
  // Only the kernel's first 1024 bytes go out, behind 0x55 and the length 0x0400, high byte first.
  Bytes bytes(kernel.begin(), kernel.begin() + 1024);
  const Bytes syncAndLength{0x55, 0x04, 0x00};
  bytes.insert(bytes.begin(), syncAndLength.begin(), syncAndLength.end());
  return bytes;
}

Bytes DataRecord(const Image& program, std::size_t offset) {
  // The checksum sums the count 0x80, both address bytes, the type 00 and the data, and sends the
  // two's complement of the low byte: a sum of 0x1234 gives 0xCC.
  unsigned sum = 0x80 + (offset >> 8) + (offset & 0xFF);
  std::string text(":80");
  char field[8];
  std::snprintf(field, sizeof field, "%04zX00", offset);
  text += field;
  for (std::size_t i = offset; i < offset + 128; ++i) {
    std::snprintf(field, sizeof field, "%02X", program[i]);
    text += field;
    sum += program[i];
  }
  std::snprintf(field, sizeof field, "%02X\r", (0x100 - sum % 0x100) % 0x100);
  text += field;
  return Bytes(text.begin(), text.end());
}

Bytes EndRecordBytes() {
  const std::string text = ":00000001FF\r\n";
  return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    for (const std::uint8_t byte : part) all.push_back(byte);
  }
  return all;
}

}  // namespace qvr::test
