#include "record/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "record/Connection.h"
#include "record/Transaction.h"

namespace qvr::record {

namespace {

// The statements that bring the schema from the version before to `version`.
// Times are TIMESTAMPTZ on PostgreSQL; SQLite keeps them as ISO 8601 text in
// UTC, which sorts as the times do.
struct Migration {
  int version;
  std::vector<const char*> statements;
  // SQLite's own way where it differs: it cannot drop a table's constraint,
  // only make the table anew.
  std::vector<const char*> sqliteStatements = {};
};

constexpr char ProgrammedOnce[] =
    "CREATE UNIQUE INDEX boards_programmed_serial ON boards (program_sha256, serial) WHERE result = 'ok'";
constexpr char StartedOnce[] =
    "CREATE UNIQUE INDEX boards_started_serial ON boards (program_sha256, serial) WHERE result = 'started'";

const std::vector<Migration> Migrations = {
    {1,
     {"CREATE TABLE serial_series ("
      " program_sha256 TEXT PRIMARY KEY,"
      " next_serial BIGINT NOT NULL)",
      "CREATE TABLE boards ("
      " id TEXT PRIMARY KEY,"
      " serial BIGINT,"
      " serial_place TEXT,"
      " station TEXT NOT NULL,"
      " port TEXT NOT NULL,"
      " adapter TEXT,"
      " program_file TEXT NOT NULL,"
      " program_sha256 TEXT NOT NULL,"
      " kernel_sha256 TEXT NOT NULL,"
      " started_at TIMESTAMPTZ NOT NULL,"
      " finished_at TIMESTAMPTZ,"
      " result TEXT NOT NULL,"
      " exit_status INTEGER,"
      " phase TEXT,"
      " message TEXT,"
      " detail TEXT,"
      " records_sent INTEGER NOT NULL,"
      " records_acknowledged INTEGER NOT NULL,"
      " tool_version TEXT NOT NULL,"
      " UNIQUE (program_sha256, serial))",
      "CREATE INDEX boards_started_at ON boards (started_at)"}},
    // Who ran the line, for which order, on which fixture, and the board's
    // own label: NULL in the rows written before.
    {2,
     {"ALTER TABLE boards ADD COLUMN operator TEXT", "ALTER TABLE boards ADD COLUMN lot TEXT",
      "ALTER TABLE boards ADD COLUMN slot TEXT", "ALTER TABLE boards ADD COLUMN board_id TEXT",
      "CREATE INDEX boards_board_id ON boards (board_id)"}},
    // A board tried again in its fixture keeps its number: one number may
    // have several rows, but only one board programmed with it, and only one
    // board at a time in progress with it.
    {3,
     {"ALTER TABLE boards DROP CONSTRAINT boards_program_sha256_serial_key", ProgrammedOnce, StartedOnce},
     {"CREATE TABLE boards_3 ("
      " id TEXT PRIMARY KEY, serial BIGINT, serial_place TEXT, station TEXT NOT NULL, port TEXT NOT NULL,"
      " adapter TEXT, program_file TEXT NOT NULL, program_sha256 TEXT NOT NULL, kernel_sha256 TEXT NOT NULL,"
      " started_at TEXT NOT NULL, finished_at TEXT, result TEXT NOT NULL, exit_status INTEGER, phase TEXT,"
      " message TEXT, detail TEXT, records_sent INTEGER NOT NULL, records_acknowledged INTEGER NOT NULL,"
      " tool_version TEXT NOT NULL, operator TEXT, lot TEXT, slot TEXT, board_id TEXT)",
      "INSERT INTO boards_3 SELECT id, serial, serial_place, station, port, adapter, program_file,"
      " program_sha256, kernel_sha256, started_at, finished_at, result, exit_status, phase, message, detail,"
      " records_sent, records_acknowledged, tool_version, operator, lot, slot, board_id FROM boards",
      "DROP TABLE boards", "ALTER TABLE boards_3 RENAME TO boards",
      "CREATE INDEX boards_started_at ON boards (started_at)",
      "CREATE INDEX boards_board_id ON boards (board_id)", ProgrammedOnce, StartedOnce}},
};

QString ForDriver(const QSqlDatabase& database, const char* statement) {
  QString text = statement;
  if (!IsPostgreSQL(database)) text.replace("TIMESTAMPTZ", "TEXT");
  return text;
}

// The version the record has; 0 when it has no schema yet, nothing on failure.
std::optional<int> CurrentVersion(const QSqlDatabase& database) {
  QSqlQuery query(database);
  if (!query.exec("SELECT max(version) FROM schema_version") || !query.next()) return std::nullopt;
  return query.value(0).toInt();
}

bool Run(const QSqlDatabase& database, const QString& statement, QString& error) {
  QSqlQuery query(database);
  if (query.exec(statement)) return true;
  error = ErrorText(query.lastError());
  return false;
}

// Stations starting at once wait here for the one that creates the schema.
bool LockSchema(const QSqlDatabase& database, QString& error) {
  return !IsPostgreSQL(database) || Run(database, "SELECT pg_advisory_xact_lock(2009117001)", error);
}

bool Migrate(const QSqlDatabase& database, int from, QString& error) {
  for (const Migration& migration : Migrations) {
    if (migration.version <= from) continue;
    const bool own = !IsPostgreSQL(database) && !migration.sqliteStatements.empty();
    for (const char* statement : own ? migration.sqliteStatements : migration.statements) {
      if (!Run(database, ForDriver(database, statement), error)) return false;
    }
    QSqlQuery stamp(database);
    stamp.prepare("INSERT INTO schema_version (version) VALUES (?)");
    stamp.addBindValue(migration.version);
    if (!stamp.exec()) {
      error = ErrorText(stamp.lastError());
      return false;
    }
  }
  return true;
}

// The report's queries need the columns of a line, which came with version 2.
constexpr int OldestReadable = 2;

bool TooNew(int version, QString& error) {
  if (version <= SchemaVersion) return false;
  error = "its schema is version " + QString::number(version) + ", newer than this qvr-program's " +
          QString::number(SchemaVersion) + ": install the newer qvr-program on this station";
  return true;
}

}  // namespace

bool EnsureSchema(QSqlDatabase& database, QString& error) {
  if (const auto version = CurrentVersion(database); version && *version >= SchemaVersion)
    return !TooNew(*version, error);
  Transaction transaction(database, false);
  if (!transaction.Begin(error) || !LockSchema(database, error) ||
      !Run(database, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)", error))
    return false;
  const std::optional<int> version = CurrentVersion(database);
  if (!version) {
    error = "cannot read its schema version";
    return false;
  }
  if (TooNew(*version, error) || !Migrate(database, *version, error)) return false;
  return transaction.Commit(error);
}

bool CheckSchema(const QSqlDatabase& database, QString& error) {
  QSqlQuery tables(database);
  const bool counted =
      tables.exec(IsPostgreSQL(database)
                      ? "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"
                        " AND table_name IN ('schema_version', 'serial_series', 'boards')"
                      : "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                        " AND name IN ('schema_version', 'serial_series', 'boards')") &&
      tables.next();
  if (!counted) {
    error = ErrorText(tables.lastError());
    return false;
  }
  if (tables.value(0).toInt() != 3) {
    error =
        "it is not a record: it lacks the tables boards, serial_series and schema_version that a run with "
        "--record makes; check the name";
    return false;
  }
  const std::optional<int> version = CurrentVersion(database);
  if (!version) {
    error = "cannot read its schema version";
    return false;
  }
  if (TooNew(*version, error)) return false;
  if (*version >= OldestReadable) return true;
  error = "its schema is version " + QString::number(*version) +
          ", older than this qvr-program reads: a run of "
          "this qvr-program with --record brings it up to date";
  return false;
}

}  // namespace qvr::record
