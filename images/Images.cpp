/*
 * Allocates the kernel and program images, loads files into them, and records each outcome in
 * FileLoaded, KernelLoaded and LoadStatus.
 */
#include "images/Images.h"

#include "images/LoadMessages.h"

namespace qvr {

void Images::Initialize(MessageSink& messages, const std::string& kernelFile, LoadReport* kernelReport) {
  KernelImage = std::make_unique<Image>();
  ProgramImage = std::make_unique<Image>();
  FileLoaded = false;
  LoadStatus = LoadHexFile(kernelFile, *KernelImage, KernelBase, kernelReport);
  KernelLoaded = LoadStatus == LoadResult::Loaded;
  if (!KernelLoaded) messages.ShowMessage(KernelLoadFailedMessage());
}

void Images::Finitialize() {
  KernelImage.reset();
  ProgramImage.reset();
}

void Images::LoadProgram(const std::string& fileName, LoadReport* report) {
  // ProgramImage is dereferenced, so Initialize must have run first; LoadStatus is overwritten and
  // then describes this load, not the kernel's.
  FileLoaded = false;
  LoadStatus = LoadHexFile(fileName, *ProgramImage, 0, report);
  FileLoaded = LoadStatus == LoadResult::Loaded;
}

}  // namespace qvr
