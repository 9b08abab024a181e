/*
 * Appends receipts to the --log file as compact JSON lines. Each write opens the file again under
 * a mutex, and a lost write sets a flag that stays set. Open only checks that the file can be
 * opened for appending; the descriptor it gets is closed again at once.
 */
#include "run/ReceiptLog.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "common/FileDescriptor.h"
#include "common/OpenFile.h"
#include "common/WholeFile.h"

namespace qvr::run {

namespace {

FileDescriptor OpenForAppending(const std::string& fileName) {
  return FileDescriptor(OpenFileForAppending(fileName));
}

std::string Reason(int error) {
  // These two errors are what a FIFO gives when the open or the write does not wait. Any other
  // error uses the system's own text.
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
  // The line is built before the lock is taken, so the lock covers only the open and the write.
  const QByteArray line = QJsonDocument(receipt).toJson(QJsonDocument::Compact) + '\n';
  const std::lock_guard lock(mutex_);
  const FileDescriptor file = OpenForAppending(fileName_);
  std::string reason;
  if (!file.IsOpen()) {
    reason = Reason(errno);
  } else if (AppendWhole(file.Get(), {line.constData(), static_cast<std::size_t>(line.size())}, reason)) {
    return true;
  } else if (errno == EAGAIN) {
    reason = Reason(EAGAIN);
  }
  // Set before returning, so Failed() reports true from now on, even to other threads.
  failed_ = true;
  error = "Cannot write the receipt to the log " + fileName_ + ": " + reason;
  return false;
}

}  // namespace qvr::run
