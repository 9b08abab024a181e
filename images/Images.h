#pragma once

#include <memory>
#include <string>

#include "images/Image.h"
#include "images/LoadHexFile.h"
#include "images/Message.h"

namespace qvr {

// The kernel and program images and what their loads left. The window and
// the command line each keep one; downloads read it, several at once, and
// never write it.
class Images {
 public:
  // Allocates both images and loads the kernel file, by default from the
  // current directory; `kernelReport`, when given, says how the load went.
  void Initialize(MessageSink& messages, const std::string& kernelFile = KernelFileName,
                  LoadReport* kernelReport = nullptr);

  // Releases both images.
  void Finitialize();

  // Loads a program file into ProgramImage as "Load file" does; FileLoaded
  // and LoadStatus tell how it went.
  void LoadProgram(const std::string& fileName, LoadReport* report = nullptr);

  std::unique_ptr<Image> KernelImage;
  std::unique_ptr<Image> ProgramImage;
  bool FileLoaded = false;
  bool KernelLoaded = false;  // false: the kernel image holds no kernel, and nothing may be sent
  LoadResult LoadStatus = LoadResult::Loaded;
};

}  // namespace qvr
