#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/Options.h"
#include "cli/Screen.h"
#include "images/Images.h"
#include "images/LoadHexFile.h"
#include "ports/PortInfo.h"
#include "run/FileFacts.h"
#include "run/Outcome.h"

namespace qvr::cli {

// What the rest of the command line asks of the record (--record, --report),
// without Qt SQL: a build for a Qt without it (the Windows one) answers with
// NoRecord.cpp that there is no record in it. With Qt SQL, LineRecord and
// PortRecord keep the record.

// Why a run stops before any port is opened: its status, its message and
// the line that helps.
struct Refusal {
  int exitStatus;
  Message message;
  std::string detail;
};

// One port's boards in the record, on the port's own thread.
class BoardRecord {
 public:
  virtual ~BoardRecord() = default;

  // What the port's download sends: with --serial the program carrying the
  // board's number, else the line's images.
  virtual const Images& DownloadImages() const = 0;
  // Before each board: its serial number. Nothing when the board may start;
  // else the outcome of a board that was not started.
  virtual std::optional<run::Outcome> TakeNumber() = 0;
  // The board's receipt, before its result is shown; sets its serial number.
  virtual void Keep(run::Outcome& outcome) = 0;
  // A station ends: a number taken for a board that never came is kept as unused.
  virtual void EndStation() = 0;
};

// The record of a qvr-program run, shared by its ports.
class RunRecord {
 public:
  virtual ~RunRecord() = default;

  // The record of one port's boards; made on that port's thread, which its
  // connection belongs to.
  virtual std::unique_ptr<BoardRecord> ForPort(const std::string& port, const std::string& label,
                                               const std::optional<PortDescription>& adapter) const = 0;
};

// Opens the record of a run before any port: nothing, with `refusal` set,
// when no board may start.
std::unique_ptr<RunRecord> OpenRecord(const Options& options, const run::FileFacts& file,
                                      const LoadReport& program, const Images& images, Screen& screen,
                                      const std::atomic<bool>& interrupted, std::optional<Refusal>& refusal);

// What is wrong with TARGET as --record and --report take it; nothing when it reads.
std::optional<std::string> TargetFault(const QString& text);

// --report TARGET. Returns the exit status.
int ReportRecord(const Options& options, std::ostream& out, std::ostream& err);

// The number the program's series gives next, from the record of --record;
// nothing, said on `err`, when it cannot be read.
std::optional<qint64> RecordedNextSerial(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
