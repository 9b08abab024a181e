/*
 * Appends each receipt to a log file as one line of compact JSON, over a descriptor the destructor
 * closes; the mutex keeps one object's appends from overlapping.
 */
#include "cli/ReceiptLog.h"

#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "common/OpenFile.h"

namespace qvr::cli {

std::unique_ptr<ReceiptLog> ReceiptLog::Open(const std::string& fileName, std::string& error) {
  const int fd = OpenFileForAppending(fileName);
  if (fd < 0) {
    error = "Cannot open the log " + fileName + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ReceiptLog>(new ReceiptLog(fileName, fd));
}

ReceiptLog::~ReceiptLog() { ::close(fd_); }

bool ReceiptLog::Append(const QJsonObject& receipt, std::string& error) {
  // The line is built outside the lock; one write call per receipt.
  const QByteArray line = QJsonDocument(receipt).toJson(QJsonDocument::Compact) + '\n';
  const std::lock_guard lock(mutex_);
  ssize_t written;
  do {
    written = ::write(fd_, line.constData(), static_cast<std::size_t>(line.size()));
  } while (written < 0 && errno == EINTR);
  if (written == line.size()) return true;
  error = "Cannot write to the log " + fileName_ + ": " +
          (written < 0 ? std::strerror(errno) : "the disk is full or the file too large");
  return false;
}

}  // namespace qvr::cli
