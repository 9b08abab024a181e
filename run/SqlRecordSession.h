#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "images/SerialNumber.h"
#include "record/Series.h"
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

// The record's session of a run, kept through Qt SQL: each port's thread
// keeps its boards through a SqlBoardRecord of its own.
class SqlRecordSession : public RecordSession {
 public:
  explicit SqlRecordSession(SessionSetup setup) : setup_(std::move(setup)) {}

  std::unique_ptr<BoardRecord> ForPort(const std::string& port, const std::optional<PortDescription>& adapter,
                                       NoticeSink& notices) const override;

 private:
  const SessionSetup setup_;
};

// The message of a board that got no serial number and was not started.
Message NoSerialNumberMessage();

}  // namespace qvr::run
