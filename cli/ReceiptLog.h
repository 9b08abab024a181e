#pragma once

#include <QJsonObject>
#include <memory>
#include <mutex>
#include <string>

namespace qvr::cli {

// The --log file: one JSON line appended per board. Each line goes out in a
// single write to a file opened for appending, so an interrupted bench, or
// two benches on one file, leave no torn or mixed lines.
class ReceiptLog {
 public:
  // Opens or creates `fileName` for appending; null with `error` set
  // (naming the file and the system's reason) when it cannot.
  static std::unique_ptr<ReceiptLog> Open(const std::string& fileName, std::string& error);
  ~ReceiptLog();
  ReceiptLog(const ReceiptLog&) = delete;
  ReceiptLog& operator=(const ReceiptLog&) = delete;

  // Appends `receipt` as one line; false with `error` set when the write failed.
  bool Append(const QJsonObject& receipt, std::string& error);

 private:
  ReceiptLog(std::string fileName, int fd) : fileName_(std::move(fileName)), fd_(fd) {}

  std::mutex mutex_;
  const std::string fileName_;
  const int fd_;
};

}  // namespace qvr::cli
