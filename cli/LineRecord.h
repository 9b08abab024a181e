#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cli/RunRecord.h"
#include "images/SerialNumber.h"
#include "record/PasswordFile.h"
#include "record/Series.h"
#include "record/Target.h"

namespace qvr::cli {

// What the boards of every port of a run share in the record, set up in the
// main thread before any port is opened (OpenRecord).
struct LineSettings {
  record::Target target;
  QString station;
  QString spoolFolder;
  std::optional<SerialPlace> serial;
  record::Series series;
  bool stationMode = false;  // --repeat: a board waits while no number can be had
  const FileFacts& file;
  const Images& images;
  Screen& screen;
  const std::atomic<bool>& interrupted;
};

// The record's side of a qvr-program run with --record: each port's thread
// keeps its boards through a PortRecord of its own.
class LineRecord : public RunRecord {
 public:
  explicit LineRecord(LineSettings settings) : settings_(std::move(settings)) {}

  std::unique_ptr<BoardRecord> ForPort(const std::string& port, const std::string& label,
                                       const std::optional<PortDescription>& adapter) const override;

  const LineSettings& Settings() const { return settings_; }

 private:
  const LineSettings settings_;
};

// Where receipts wait while the record cannot be reached: --spool, or the
// user's data folder.
QString SpoolFolder(const Options& options);

// What to check when the record cannot be reached.
inline const std::string ReachAdvice =
    std::string(
        "check that the database runs and can be reached, and for PostgreSQL the user and the password "
        "(PGPASSWORD or ") +
    record::PasswordFile + ")";

// The message of a board that got no serial number and was not started.
Message NoSerialNumberMessage();

}  // namespace qvr::cli
