/*
 * Builds the error messages shown for failed kernel and program loads, all under one shared
 * file-error caption.
 */
#include "images/LoadMessages.h"

#include <string>

namespace qvr {

namespace {
constexpr char FileErrorCaption[] = "File error";
}

Message KernelLoadFailedMessage() {
  return {std::string("Can not load '") + KernelFileName + "'", FileErrorCaption, MessageIcon::Error};
}

Message LoadFailedMessage(LoadResult status) {
  switch (status) {
    case LoadResult::CannotOpen:
      return {"File does not exist", FileErrorCaption, MessageIcon::Error};
    case LoadResult::AddressOutOfRange:
      return {"Address out of range", FileErrorCaption, MessageIcon::Error};
    case LoadResult::ChecksumError:
    // A checksum failure and Loaded both fall through to the checksum message below.
    case LoadResult::Loaded:
      break;
  }
  return {"Checksum error", FileErrorCaption, MessageIcon::Error};
}

}  // namespace qvr
