#include "run/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace qvr::run {

std::string FileSha256(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return "";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return "";
  return hash.result().toHex().toStdString();
}

}  // namespace qvr::run
