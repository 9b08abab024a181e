#include "download/Downloader.h"

namespace qvr {

void Downloader::AwaitEraseResult() {
  EnterPhase(Phase::Erase);
  const std::uint8_t reply = AwaitReply(EraseReplyMs, EraseDone);
  if (RxError == RxResult::Received && reply != EraseDone) TransferStatus = TransferResult::EraseError;
}

void Downloader::TransferKernel() {
  TransferStatus = TransferResult::Ok;
  EnterPhase(Phase::Kernel, static_cast<int>(KernelSize));
  for (const std::uint8_t lengthByte : KernelLength) {
    Tx(lengthByte);
    Rx(KernelByteReplyMs);
    if (RxError != RxResult::Received) {
      TransferStatus = TransferResult::NoResponse;
      return;
    }
  }
  StartProgress(static_cast<int>(KernelSize));
  for (std::size_t i = 0; i < KernelSize; ++i) {
    Tx((*images_.KernelImage)[i]);
    run_.kernelBytesSent = i + 1;
    Rx(KernelByteReplyMs);
    ShowProgress(static_cast<int>(i + 1), static_cast<int>(i + 1));
    if (RxError != RxResult::Received) break;
  }
  if (RxError == RxResult::Received) AwaitEraseResult();
  if (RxError != RxResult::Received) TransferStatus = TransferResult::NoResponse;
  // From here on a byte nobody asked for is no late probe reply but a fault.
  lateProbeReplies_ = 0;
  EndProgress();
}

}  // namespace qvr
