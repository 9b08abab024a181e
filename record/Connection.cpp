#include "record/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "record/Schema.h"

namespace qvr::record {

namespace {

// Long enough for every other station's short write to pass; a record still
// locked after it counts as unreachable.
constexpr char SQLiteOptions[] = "QSQLITE_BUSY_TIMEOUT=30000";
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

void Configure(QSqlDatabase& database, const Target& target) {
  if (target.kind == Target::Kind::SQLite) {
    database.setDatabaseName(target.file);
    database.setConnectOptions(SQLiteOptions);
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

// Readers never wait for the writer, and a writer only for another writer.
bool UseWriteAheadLog(QSqlDatabase& database, QString& error) {
  QSqlQuery query(database);
  if (query.exec("PRAGMA journal_mode=WAL")) return true;
  error = ErrorText(query.lastError());
  return false;
}

}  // namespace

// libpq's hints on the lines after its reason ("Is the server running...?")
// give way to the tool's own advice.
QString ErrorText(const QSqlError& error) {
  QString text = error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
  text = text.trimmed().section('\n', 0, 0).simplified();
  while (text.endsWith('.')) text.chop(1);
  return text;
}

Connection::Connection(const Target& target) : target_(target), name_(UniqueName()) {
  QSqlDatabase database = QSqlDatabase::addDatabase(DriverName(target_), name_);
  Configure(database, target_);
}

Connection::~Connection() {
  Database().close();
  QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Connection::Database() const { return QSqlDatabase::database(name_, false); }

bool Connection::Open(QString& error) {
  QSqlDatabase database = Database();
  if (ready_ && database.isOpen()) return true;
  ready_ = Connect(database, error);
  if (!ready_) {
    database.close();
    error = "Cannot reach the record " + target_.Name() + ": " + error;
  }
  return ready_;
}

bool Connection::Connect(QSqlDatabase& database, QString& error) {
  if (!database.isValid()) {
    error =
        "Qt has no " + DriverName(target_) + " driver here: install the package " + DriverPackage(target_);
    return false;
  }
  if (!database.open()) {
    error = ErrorText(database.lastError());
    return false;
  }
  if (target_.kind == Target::Kind::SQLite && !UseWriteAheadLog(database, error)) return false;
  return EnsureSchema(database, error);
}

void Connection::Reset() {
  ready_ = false;
  Database().close();
}

}  // namespace qvr::record
