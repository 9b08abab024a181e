#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "images/Images.h"
#include "images/LoadHexFile.h"
#include "ports/PortInfo.h"
#include "record/PasswordFile.h"
#include "run/FileFacts.h"
#include "run/Notice.h"
#include "run/Outcome.h"
#include "run/RecordSettings.h"

namespace qvr::run {

// What a run asks of the record, without Qt SQL: a build for a Qt without it
// (the Windows one) answers with NoRecord.cpp that there is no record in it.
// With Qt SQL, SqlRecordSession and SqlBoardRecord keep the record.

// Why a run stops before any port is opened: its status, its message and
// the line that helps.
struct Refusal {
  int exitStatus;
  Message message;
  std::string detail;
};

// The serial number a fixture holds for the board in it: a board that
// failed, or was interrupted, keeps its number until it leaves the fixture,
// and gets it again when it is programmed again there.
struct HeldNumber {
  std::string programSha256;  // the series it belongs to
  std::int64_t serial = 0;

  bool operator==(const HeldNumber&) const = default;
};

// One port's boards in the record, on the port's own thread.
class BoardRecord {
 public:
  virtual ~BoardRecord() = default;

  // What the port's download sends: with a serial number the program
  // carrying the board's number, else the run's images.
  virtual const Images& DownloadImages() const = 0;
  // Before each board: its serial number. Nothing when the board may start;
  // else the outcome of a board that was not started.
  virtual std::optional<Outcome> TakeNumber() = 0;
  // The board's receipt, before its result is shown; sets its serial number.
  // False when it could be kept nowhere, neither in the record nor in the
  // spool: that is told, and no board may be started after it.
  virtual bool Keep(Outcome& outcome) = 0;
  // The board that ended last has left its fixture: a number it held is spent.
  virtual void BoardLeft() = 0;
  // The fixture's run ends: a number taken for a board that never came is
  // kept as unused, and held for the fixture.
  virtual void EndStation() = 0;
  // The number the fixture holds for the board in it, for the fixture's
  // next run; none when it holds none.
  virtual std::optional<HeldNumber> Held() const = 0;
  // A receipt of this run, on any port, could be kept nowhere.
  virtual bool ReceiptLost() const = 0;
};

// The record's session of a run, shared by its ports.
class RecordSession {
 public:
  virtual ~RecordSession() = default;

  // The record of one port's boards, which tells `notices` what the record
  // says of them; made on that port's thread, which its connection belongs
  // to. `held`: the number the fixture held when its last run ended.
  virtual std::unique_ptr<BoardRecord> ForPort(
      const std::string& port, const std::optional<PortDescription>& adapter, NoticeSink& notices,
      const std::optional<HeldNumber>& held = std::nullopt) const = 0;
  // A receipt of this run could be kept nowhere.
  virtual bool ReceiptLost() const = 0;
};

// Opens the record of a run before any port: the serial number must fit, and
// what earlier runs kept in the spool goes in first. Tells `notices` what it
// finds on the way (a record out of reach, the spool written). Nothing, with
// `refusal` set, when no board may start. `stop` ends a board's wait for its
// number.
std::unique_ptr<RecordSession> OpenRecord(const RecordSettings& settings, const FileFacts& file,
                                          const LoadReport& program, const Images& images,
                                          NoticeSink& notices, const std::atomic<bool>& stop,
                                          std::optional<Refusal>& refusal);

// What is wrong with TARGET as a record; nothing when it reads.
std::optional<std::string> TargetFault(const QString& text);

// The number the program's series gives next in the record.
struct NextSerial {
  qint64 number = 0;
  bool newSeries = false;  // the record holds no series of the program yet
  std::string recordName;
};

// The next number of the series of `programFile` in the record of
// `settings`; nothing, with `error` saying why, when it cannot be read.
std::optional<NextSerial> RecordedNextSerial(const RecordSettings& settings, const std::string& programFile,
                                             std::string& error);

// Where receipts wait while the record cannot be reached: `spool`, or the
// user's data folder. In a build with Qt SQL.
QString SpoolFolder(const std::string& spool);

// What to check when the record cannot be reached.
inline const std::string ReachAdvice =
    std::string(
        "check that the database runs and can be reached, and for PostgreSQL the user and the password "
        "(PGPASSWORD or ") +
    record::PasswordFile + ")";

// What every use of the record says in a build without Qt SQL.
inline constexpr char NoRecordText[] =
    "This qvr-program was built without Qt SQL and keeps no record: use --record, --report and the serial "
    "numbers with a qvr-program built with it";

}  // namespace qvr::run
