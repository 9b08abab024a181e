#include "Downloader.h"
#include "WireProtocol.h"

namespace qvr {

void Downloader::AwaitEraseResult() {
  EnterPhase(Phase::Erase);
  const std::uint8_t reply = AwaitReply(EraseReplyMs, EraseDone);
  if (RxError == RxResult::Received && reply != EraseDone) TransferStatus = TransferResult::EraseError;
}

void Downloader::TransferKernel() {
  TransferStatus = TransferResult::Ok;
  EnterPhase(Phase::Kernel, static_cast<int>(KernelSize));
  // The kernel length, 1024, high byte first.
  for (const std::uint8_t lengthByte : {std::uint8_t{KernelSize >> 8}, std::uint8_t{KernelSize & 0xFF}}) {
    Tx(lengthByte);
    Rx(KernelByteReplyMs);
    if (RxError != RxResult::Received) {
      TransferStatus = TransferResult::NoResponse;
      return;
    }
  }
  feedback_.SetProgressMax(static_cast<int>(KernelSize));
  for (std::size_t i = 0; i < KernelSize; ++i) {
    Tx((*images_.KernelImage)[i]);
    run_.kernelBytesSent = i + 1;
    Rx(KernelByteReplyMs);
    feedback_.SetProgressPosition(static_cast<int>(i + 1));
    feedback_.StepDone(static_cast<int>(i + 1));
    if (RxError != RxResult::Received) break;
  }
  if (RxError == RxResult::Received) AwaitEraseResult();
  if (RxError != RxResult::Received) TransferStatus = TransferResult::NoResponse;
  // From here on a byte nobody asked for is no late probe reply but a fault.
  lateProbeReplies_ = 0;
  feedback_.SetProgressPosition(0);
}

}  // namespace qvr
