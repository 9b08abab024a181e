#pragma once

#include <cstddef>
#include <cstdint>

// Phase's steps share their names with the bytes below: declared first, they
// are not taken for shadowing them, whichever header a file includes first.
#include "download/Feedback.h"
#include "images/Image.h"
#include "ports/LineSettings.h"

// Everything the host puts on the line and waits for, in the order of a
// download. docs/wire.md says the same in words and lists every model of the
// wire that the tests hold to this one.
namespace qvr {

// The line: 9600 baud, 8 data bits, no parity, one stop bit.
inline constexpr LineSettings WireLine{.baud = 9600};

// Probe: 00, up to five times, until one is answered within 1 s by any byte.
inline constexpr std::uint8_t Probe = 0x00;
inline constexpr int ProbeAttempts = 5;
inline constexpr std::uint16_t ProbeReplyMs = 1000;

// Sync: 55, answered by AA within 1 s.
inline constexpr std::uint8_t Sync = 0x55;
inline constexpr std::uint8_t SyncReply = 0xAA;
inline constexpr std::uint16_t SyncReplyMs = 1000;

// Kernel: its length, 1024, high byte first, then kernel image bytes 0 to
// 1023, each byte answered within 100 ms by any byte.
inline constexpr std::uint8_t KernelLength[] = {KernelSize >> 8, KernelSize & 0xFF};
inline constexpr std::uint16_t KernelByteReplyMs = 100;

// Erase: AA within 10 s, once the device has erased its memory.
inline constexpr std::uint8_t EraseDone = 0xAA;
inline constexpr std::uint16_t EraseReplyMs = 10000;

// Records: one Intel HEX data record per 128-byte block of the program image
// that is not blank (all FF), each answered by 06 within 10 s, once the
// device has programmed it. ':', then hex text, then CR alone.
inline constexpr std::size_t BlockSize = 0x80;
inline constexpr std::uint8_t RecordMark = ':';
inline constexpr std::uint8_t DataRecordType = 0x00;
inline constexpr std::uint8_t CarriageReturn = 0x0D;
inline constexpr std::size_t DataRecordLength = 1 + 2 * (1 + 2 + 1 + BlockSize + 1) + 1;
inline constexpr std::uint8_t RecordAccepted = 0x06;
inline constexpr std::uint16_t RecordReplyMs = 10000;

// End: the end record with CR LF, sent in every case once the records began,
// never answered.
inline constexpr char EndRecord[] = ":00000001FF\r\n";
inline constexpr std::size_t EndRecordLength = sizeof(EndRecord) - 1;

// The kernel's length and its bytes are each answered: the exchanges a USB
// adapter's latency timer holds back, besides the records.
inline constexpr std::size_t KernelHandshakes = sizeof KernelLength + KernelSize;

}  // namespace qvr
