#pragma once

#include <cstddef>
#include <cstdint>

// Bytes and sizes of the device's download protocol, as seen on the wire.
namespace qvr::sim::protocol {

inline constexpr std::uint8_t kProbe = 0x00;
inline constexpr std::uint8_t kProbeReply = 0x00;
inline constexpr std::uint8_t kSyncRequest = 0x55;
inline constexpr std::uint8_t kDeviceOk = 0xAA;  // sync reply and erase success
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kLengthHigh = 0x04;
inline constexpr std::uint8_t kLengthLow = 0x00;

inline constexpr std::size_t kKernelSize = 1024;
inline constexpr std::size_t kImageSize = 32768;
inline constexpr std::size_t kRecordDataSize = 128;
// ':' + 2 length + 4 address + 2 type + 256 data + 2 checksum digits + CR.
inline constexpr std::size_t kDataRecordSize = 1 + 2 + 4 + 2 + 2 * kRecordDataSize + 2 + 1;
inline constexpr char kEndRecord[] = ":00000001FF";  // followed by CR LF

}  // namespace qvr::sim::protocol
