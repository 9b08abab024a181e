#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Feedback.h"
#include "SerialPort.h"
#include "WireObserver.h"

namespace qvr {

// How a press of "Program" ended; each has its own message.
enum class ProgramResult {
  Programmed,
  NoFileLoaded,
  CannotOpenPort,
  NoResponse,
  IllegalResponse,
  EraseError,
  ProgrammingError,
  NoAcknowledge,
  PortFailure,
  Interrupted,
};

// Talks to a QVR device in bootstrap mode over ComPort1: the byte link, the
// kernel and program transfers, and the whole programming sequence.
class Downloader {
 public:
  explicit Downloader(Feedback& feedback) : feedback_(feedback) {}

  // Sends one byte.
  void Tx(std::uint8_t byte);
  // Waits up to `timeoutMs` for one byte; 0 and RxError = TimeOut when none came.
  std::uint8_t Rx(std::uint16_t timeoutMs);

  // Uploads the first 1024 bytes of KernelImage; result in TransferStatus.
  void TransferKernel();
  // Streams ProgramImage as Intel HEX records; result in TransferStatus.
  void TransferProgram();

  // The "Program" action, from the loaded-file check to the closing message.
  ProgramResult ProgramDevice();

  void SetWireObserver(WireObserver* observer) { observer_ = observer; }
  // When set, the action in progress ends at the next byte with ProgramResult::Interrupted.
  void SetInterruptFlag(const std::atomic<bool>* flag) { interrupt_ = flag; }

  SerialPort ComPort1;

 private:
  ProgramResult RunOnOpenPort();
  std::optional<ProgramResult> WakeBootstrap();
  ProgramResult Report(ProgramResult result);
  void SendDataRecord(std::size_t offset);
  void CheckInterrupt() const;

  Feedback& feedback_;
  WireObserver* observer_ = nullptr;
  const std::atomic<bool>* interrupt_ = nullptr;
};

}  // namespace qvr
