#pragma once

#include <cstdint>

namespace qvr {

// How long the host waits for each reply of the device, in milliseconds.
inline constexpr std::uint16_t ProbeReplyMs = 1000;
inline constexpr std::uint16_t SyncReplyMs = 1000;
inline constexpr std::uint16_t KernelByteReplyMs = 100;
inline constexpr std::uint16_t EraseReplyMs = 10000;  // the device erases its memory first
inline constexpr std::uint16_t RecordReplyMs = 10000;  // the device programs the record first

inline constexpr int ProbeAttempts = 5;

// Bytes of the bootstrap handshake.
inline constexpr std::uint8_t Probe = 0x00;
inline constexpr std::uint8_t Sync = 0x55;
inline constexpr std::uint8_t SyncReply = 0xAA;
inline constexpr std::uint8_t EraseDone = 0xAA;
inline constexpr std::uint8_t RecordAccepted = 0x06;

}  // namespace qvr
