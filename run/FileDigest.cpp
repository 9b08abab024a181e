#include "run/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

#include "common/FileDescriptor.h"
#include "common/OpenFile.h"

namespace qvr::run {

// The name goes to the system as the bytes it is, as the loader's does: a
// name that is not UTF-8 still names its file.
std::string FileSha256(const std::string& fileName) {
  const FileDescriptor descriptor(OpenFileForReading(fileName));
  QFile file;
  if (!descriptor.IsOpen() || !file.open(descriptor.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    return "";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return "";
  return hash.result().toHex().toStdString();
}

}  // namespace qvr::run
