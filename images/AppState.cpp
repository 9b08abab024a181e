/*
 * Creates and releases the global kernel and program images; Initialize loads the kernel file at
 * KernelBase and shows a message when LoadStatus reports failure.
 */
#include "AppState.h"

#include "LoadHexFile.h"
#include "LoadMessages.h"

namespace qvr {

void Initialize(Feedback& feedback) {
  KernelImage = std::make_unique<Image>();
  ProgramImage = std::make_unique<Image>();
  FileLoaded = false;
  LoadHexFile(KernelFileName, *KernelImage, KernelBase);
  if (LoadStatus != LoadResult::Loaded) {
    feedback.ShowMessage(KernelLoadFailedMessage());
  }
}

void Finitialize() {
  KernelImage.reset();
  ProgramImage.reset();
}

}  // namespace qvr
