#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cli/Options.h"
#include "cli/Outcome.h"
#include "cli/Screen.h"
#include "images/Images.h"
#include "images/LoadHexFile.h"
#include "images/SerialNumber.h"
#include "ports/PortInfo.h"
#include "record/Boards.h"
#include "record/Target.h"

namespace qvr::cli {

class PortRecord;

// Why a run stops before any port is opened: its status, its message and
// the line that helps.
struct Refusal {
  int exitStatus;
  Message message;
  std::string detail;
};

// The record's side of a qvr-program run with --record: what the boards of
// every port share, set up in the main thread before any port is opened.
// Each port's thread then keeps its boards through a PortRecord of its own.
struct LineRecord {
  // Refuses a serial number over the program's data, connects (creating the
  // schema), writes what the spool kept, and with --serial makes sure a
  // number can be had. Nothing, with `refusal` set, when no board may start;
  // a record that cannot be reached without --serial only means the
  // receipts go to the spool, and is said.
  static std::unique_ptr<LineRecord> Open(const Options& options, const FileFacts& file,
                                          const LoadReport& program, const Images& images, Screen& screen,
                                          const std::atomic<bool>& interrupted,
                                          std::optional<Refusal>& refusal);

  // The record of one port's boards; made on that port's thread, which its
  // connection belongs to.
  std::unique_ptr<PortRecord> ForPort(const std::string& port, const std::string& label,
                                      const std::optional<PortDescription>& adapter) const;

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

// Where receipts wait while the record cannot be reached: --spool, or the
// user's data folder.
QString SpoolFolder(const Options& options);

// What to check when the record cannot be reached.
inline constexpr char ReachAdvice[] =
    "check that the database runs and can be reached, and for PostgreSQL the user and the password "
    "(PGPASSWORD "
    "or ~/.pgpass)";

// The message of a board that got no serial number and was not started.
Message NoSerialNumberMessage();

}  // namespace qvr::cli
