#include "record/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>

#include "record/RecordWait.h"
#include "record/Schema.h"
#include "record/Transaction.h"

namespace qvr::record {

namespace {

// SQLite's busy handler waits this long at each try for another's write
// lock; the waits of the record (Transaction) try again until their bound.
constexpr char SQLiteOptions[] = "QSQLITE_BUSY_TIMEOUT=100";
// A report reads from a file it never writes: not even the write-ahead
// log's index beside it is made.
constexpr char SQLiteReadOnlyOptions[] = "QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=4000";
// A server that does not answer is given up after this long, so that a
// station is not held up; the URL's own connect_timeout wins.
constexpr char DefaultConnectTimeout[] = "connect_timeout=5";

QString UniqueName() {
  static std::atomic<int> connections{0};
  return "qvr-record-" + QString::number(++connections);
}

QString DriverName(const Target& target) { return target.kind == Target::Kind::SQLite ? "QSQLITE" : "QPSQL"; }

QString DriverPackage(const Target& target) {
  return target.kind == Target::Kind::SQLite ? "libqt6sql6-sqlite" : "libqt6sql6-psql";
}

// "file:/srv/line%3F.sqlite?mode=ro": SQLite's URI of the file.
QString FileUri(const QString& file, const char* parameter) {
  return "file:" + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")) + "?" + parameter;
}

void Configure(QSqlDatabase& database, const Target& target, Access access) {
  if (target.kind == Target::Kind::SQLite) {
    const bool reading = access == Access::ReadOnly;
    database.setDatabaseName(reading ? FileUri(target.file, "mode=ro") : target.file);
    database.setConnectOptions(reading ? SQLiteReadOnlyOptions : SQLiteOptions);
    return;
  }
  database.setHostName(target.host);
  database.setPort(target.port);
  database.setUserName(target.user);
  database.setDatabaseName(target.database);
  QString options = target.options;
  if (!options.contains("connect_timeout="))
    options += QString(options.isEmpty() ? "" : " ") + DefaultConnectTimeout;
  if (!options.contains("application_name=")) options += " application_name=qvr-program";
  database.setConnectOptions(options);
}

bool Run(QSqlDatabase& database, const QString& statement, QString& error) {
  QSqlQuery query(database);
  if (query.exec(statement)) return true;
  error = ErrorText(query.lastError());
  return false;
}

// The server bounds every wait of a run's statements itself: a locked row,
// a statement that runs on.
bool BoundWaits(QSqlDatabase& database, QString& error) {
  return Run(database, "SET lock_timeout = " + QString::number(LockWaitMs), error) &&
         Run(database, "SET statement_timeout = " + QString::number(StatementWaitMs), error);
}

// SQLite's codes, primary or extended (the primary in the low byte), or
// PostgreSQL's SQLSTATE.
int SQLiteCode(const QSqlError& error) { return error.nativeErrorCode().toInt() & 0xFF; }

}  // namespace

// libpq's hints on the lines after its reason ("Is the server running...?")
// give way to the tool's own advice.
QString ErrorText(const QSqlError& error) {
  QString text = error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
  text = text.trimmed().section('\n', 0, 0).simplified();
  while (text.endsWith('.')) text.chop(1);
  return text;
}

bool IsLocked(const QSqlDatabase& database, const QSqlError& error) {
  if (IsPostgreSQL(database)) return error.nativeErrorCode() == "55P03";
  const int code = SQLiteCode(error);
  return code == 5 || code == 6;  // SQLITE_BUSY, SQLITE_LOCKED
}

bool IsRefused(const QSqlDatabase& database, const QSqlError& error) {
  // Integrity constraints (23...) and data exceptions (22...).
  if (IsPostgreSQL(database))
    return error.nativeErrorCode().startsWith("23") || error.nativeErrorCode().startsWith("22");
  const int code = SQLiteCode(error);
  return code == 19 || code == 20;  // SQLITE_CONSTRAINT, SQLITE_MISMATCH
}

QString StatementError(const QSqlDatabase& database, const QSqlError& error) {
  if (!IsLocked(database, error)) return ErrorText(error);
  return "it is locked by another program (" + ErrorText(error) +
         "); find the program that holds it, or try again";
}

Connection::Connection(const Target& target, Access access, InterruptFlag stop)
    : target_(target), access_(access), name_(UniqueName()) {
  QSqlDatabase database = QSqlDatabase::addDatabase(DriverName(target_), name_);
  Configure(database, target_, access_);
  if (database.isValid()) SetWait(database, {.boundMs = LockWaitMs, .stop = stop});
}

Connection::~Connection() {
  Database().close();
  QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Connection::Database() const { return QSqlDatabase::database(name_, false); }

bool Connection::Open(QString& error) {
  QSqlDatabase database = Database();
  if (Ready()) return true;
  ready_ = access_ == Access::ReadOnly ? ConnectReadOnly(database, error) : Connect(database, error);
  if (!ready_) {
    database.close();
    error = "Cannot reach the record " + target_.Name() + ": " + error;
  }
  return ready_;
}

bool Connection::Ready() const { return ready_ && Database().isOpen(); }

bool Connection::Connect(QSqlDatabase& database, QString& error) {
  if (!HasDriver(database, error)) return false;
  if (!database.open()) {
    error = ErrorText(database.lastError());
    return false;
  }
  // Readers never wait for the writer, and a writer only for another writer.
  if (target_.kind == Target::Kind::SQLite && !Run(database, "PRAGMA journal_mode=WAL", error)) return false;
  if (!EnsureSchema(database, error)) return false;
  return target_.kind == Target::Kind::SQLite || BoundWaits(database, error);
}

// A file whose folder cannot be written (read-only media) cannot get the
// index of its write-ahead log: it is read as a file that cannot change.
bool Connection::ConnectReadOnly(QSqlDatabase& database, QString& error) {
  if (!HasDriver(database, error)) return false;
  if (target_.kind == Target::Kind::PostgreSQL) {
    if (database.open()) return Run(database, "SET default_transaction_read_only = on", error);
    error = ErrorText(database.lastError());
    return false;
  }
  if (database.open() && Run(database, "SELECT count(*) FROM sqlite_master", error)) return true;
  database.close();
  database.setDatabaseName(FileUri(target_.file, "immutable=1"));
  if (database.open() && Run(database, "SELECT count(*) FROM sqlite_master", error)) return true;
  error = ErrorText(database.lastError()).isEmpty() ? error : ErrorText(database.lastError());
  return false;
}

bool Connection::HasDriver(const QSqlDatabase& database, QString& error) const {
  if (database.isValid()) return true;
  error = "Qt has no " + DriverName(target_) + " driver here: install the package " + DriverPackage(target_);
  return false;
}

void Connection::Reset() {
  ready_ = false;
  Database().close();
}

}  // namespace qvr::record
