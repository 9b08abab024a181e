#include "run/ReceiptLog.h"

#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "common/FileDescriptor.h"
#include "common/OpenFile.h"

namespace qvr::run {

namespace {

FileDescriptor OpenForAppending(const std::string& fileName) {
  return FileDescriptor(OpenFileForAppending(fileName));
}

std::string Reason(int error) {
  if (error == ENXIO) return "nothing reads from it (a FIFO needs its reader first)";
  if (error == EAGAIN) return "its reader does not keep up (a full FIFO)";
  return std::strerror(error);
}

}  // namespace

std::unique_ptr<ReceiptLog> ReceiptLog::Open(const std::string& fileName, std::string& error) {
  if (!OpenForAppending(fileName).IsOpen()) {
    error = "Cannot open the log " + fileName + ": " + Reason(errno);
    return nullptr;
  }
  return std::unique_ptr<ReceiptLog>(new ReceiptLog(fileName));
}

bool ReceiptLog::Append(const QJsonObject& receipt, std::string& error) {
  const QByteArray line = QJsonDocument(receipt).toJson(QJsonDocument::Compact) + '\n';
  const std::lock_guard lock(mutex_);
  const FileDescriptor file = OpenForAppending(fileName_);
  ssize_t written = -1;
  if (file.IsOpen()) {
    do {
      written = ::write(file.Get(), line.constData(), static_cast<std::size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
  }
  if (written == line.size()) return true;
  const int reason = written < 0 ? errno : ENOSPC;
  failed_ = true;
  error = "Cannot write the receipt to the log " + fileName_ + ": " + Reason(reason);
  return false;
}

}  // namespace qvr::run
