#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "images/SerialNumber.h"
#include "record/Series.h"
#include "record/Spool.h"
#include "record/Target.h"
#include "run/RecordSession.h"

namespace qvr::run {

// What the boards of every port of a run share in the record, set up before
// any port is opened (OpenRecord).
struct SessionSetup {
  record::Target target;
  QString station;
  QString spoolFolder;
  std::optional<SerialPlace> serial;
  record::Series series;
  bool waitForNumber = false;  // a station's board waits while no number can be had
  const FileFacts& file;
  const Images& images;
  const std::atomic<bool>& stop;
};

// What the ports of a run learn of the record as they go: which record it
// is, and whether a receipt was lost. Shared by their threads.
class SessionState {
 public:
  // Whether `identity` (IdentityOfRecord) is the record's the run began
  // with; the first one it is told is.
  bool SameRecord(const QString& identity);
  bool KnowsRecord() const;

  void LoseReceipt() { receiptLost_ = true; }
  bool ReceiptLost() const { return receiptLost_; }

 private:
  mutable std::mutex mutex_;
  std::optional<QString> identity_;
  std::atomic<bool> receiptLost_{false};
};

// The record's session of a run, kept through Qt SQL: each port's thread
// keeps its boards through a SqlBoardRecord of its own.
class SqlRecordSession : public RecordSession {
 public:
  explicit SqlRecordSession(SessionSetup setup) : setup_(std::move(setup)) {}

  std::unique_ptr<BoardRecord> ForPort(const std::string& port, const std::optional<PortDescription>& adapter,
                                       NoticeSink& notices,
                                       const std::optional<HeldNumber>& held = std::nullopt) const override;
  bool ReceiptLost() const override { return state_.ReceiptLost(); }

  const SessionSetup& Setup() const { return setup_; }
  SessionState& State() const { return state_; }

 private:
  const SessionSetup setup_;
  mutable SessionState state_;
};

// The message of a board that got no serial number and was not started.
Message NoSerialNumberMessage();

// What is said of a spooled receipt the record refuses, moved aside.
std::string RejectedText(const record::Spool::Refused& refused);

}  // namespace qvr::run
