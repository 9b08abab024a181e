/*
 * Computes the SHA-256 of a file's bytes as lowercase hexadecimal. It returns an empty string when
 * the file cannot be opened or read.
 */
#include "cli/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace qvr::cli {

std::string FileSha256(const std::string& fileName) {
  QFile file(QString::fromLocal8Bit(fileName.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return "";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return "";
  return hash.result().toHex().toStdString();
}

}  // namespace qvr::cli
