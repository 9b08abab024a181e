#include "download/Downloader.h"

namespace qvr {

// Every byte here is the erase result: no late probe reply is owed any more.
void Downloader::AwaitEraseResult() {
  EnterPhase(Phase::Erase);
  const std::uint8_t reply = Rx(EraseReplyMs);
  if (RxError == RxResult::Received && reply != EraseDone) TransferStatus = TransferResult::EraseError;
}

void Downloader::TransferKernel() {
  TransferStatus = TransferResult::Ok;
  EnterPhase(Phase::Kernel, static_cast<int>(KernelSize));
  for (const std::uint8_t lengthByte : KernelLength) {
    Tx(lengthByte);
    AwaitAnswer(KernelByteReplyMs, lengthByte);
    if (RxError != RxResult::Received) {
      TransferStatus = TransferResult::NoResponse;
      return;
    }
  }
  StartProgress(static_cast<int>(KernelSize));
  for (std::size_t i = 0; i < KernelSize; ++i) {
    const std::uint8_t byte = (*images_.KernelImage)[i];
    Tx(byte);
    run_.kernelBytesSent = i + 1;
    AwaitAnswer(KernelByteReplyMs, byte);
    ShowProgress(static_cast<int>(i + 1), static_cast<int>(i + 1));
    if (RxError != RxResult::Received) break;
  }
  // The kernel's echoes take over 2 s on the line, longer than any probe
  // reply comes late: a byte that comes now is the device's own.
  lateProbeReplies_.Settle();
  if (RxError == RxResult::Received) AwaitEraseResult();
  if (RxError != RxResult::Received) TransferStatus = TransferResult::NoResponse;
  EndProgress();
}

}  // namespace qvr
