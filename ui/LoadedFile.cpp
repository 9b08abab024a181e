#include "ui/LoadedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace qvr {

namespace {

// Regular files only, as the loader takes them: opening a FIFO would wait for a writer.
std::optional<QByteArray> Digest(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!QFileInfo(file).isFile()) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return std::nullopt;
  return hash.result();
}

}  // namespace

void LoadedFile::Remember(const std::string& fileName) {
  name_ = fileName;
  digest_ = Digest(fileName);
}

void LoadedFile::Forget() {
  name_.clear();
  digest_.reset();
}

bool LoadedFile::ChangedOnDisk() const { return Known() && Digest(name_) != digest_; }

}  // namespace qvr
