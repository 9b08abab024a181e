#pragma once

#include <QJsonObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace qvr::run {

// The --log file: one JSON line appended per board. The file is opened
// afresh for each receipt, so a log moved away or deleted while a station
// runs is made again under the name the user gave. Each line goes in whole
// or not at all (AppendWhole), flushed to the disk: a full disk leaves no
// torn line, and two benches on one file no mixed ones. Nothing waits on it:
// a FIFO nothing reads from, or one that is full, is an error.
class ReceiptLog {
 public:
  // Checks that `fileName` can be opened (made when missing) for appending;
  // null with `error` set (naming the file and the system's reason) when not.
  static std::unique_ptr<ReceiptLog> Open(const std::string& fileName, std::string& error);
  ReceiptLog(const ReceiptLog&) = delete;
  ReceiptLog& operator=(const ReceiptLog&) = delete;

  // Appends `receipt` as one line; false with `error` set when it could not
  // be written whole. From then on Failed() is true.
  bool Append(const QJsonObject& receipt, std::string& error);
  // A receipt could not be written: boards must not be programmed without one.
  bool Failed() const { return failed_; }

 private:
  explicit ReceiptLog(std::string fileName) : fileName_(std::move(fileName)) {}

  std::mutex mutex_;
  const std::string fileName_;
  std::atomic<bool> failed_{false};
};

}  // namespace qvr::run
