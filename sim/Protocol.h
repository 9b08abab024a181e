#pragma once

#include <cstddef>
#include <cstdint>

// Bytes and sizes of the device's download protocol, as seen on the wire.
namespace qvr::sim::protocol {

inline constexpr std::uint8_t Probe = 0x00;
inline constexpr std::uint8_t ProbeReply = 0x00;
inline constexpr std::uint8_t SyncRequest = 0x55;
inline constexpr std::uint8_t DeviceOk = 0xAA;  // sync reply and erase success
inline constexpr std::uint8_t Ack = 0x06;
inline constexpr std::uint8_t KernelLengthHigh = 0x04;
inline constexpr std::uint8_t KernelLengthLow = 0x00;

inline constexpr std::size_t KernelSize = 1024;
inline constexpr std::size_t ImageSize = 32768;
inline constexpr std::size_t RecordDataSize = 128;
// ':' + 2 length + 4 address + 2 type + 256 data + 2 checksum digits + CR.
inline constexpr std::size_t DataRecordSize = 1 + 2 + 4 + 2 + 2 * RecordDataSize + 2 + 1;
inline constexpr char EndRecord[] = ":00000001FF";  // followed by CR LF

}  // namespace qvr::sim::protocol
