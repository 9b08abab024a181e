/*
 * Converts a BoardRow to and from three forms: values to bind in BoardColumns order, a row read
 * back from a query by column position, and a JSON object for the spool. Small helpers turn an
 * empty optional, an empty text or an invalid time into NULL for the database, or into JSON null,
 * and read them back as nothing or empty. BoardColumns, BoardValues and BoardFromQuery share one
 * column order and the count 23, so a new column must be added to all three, and to BoardJson and
 * BoardFromJson under the same key.
 */
#include "record/BoardRow.h"

#include <QJsonValue>

namespace qvr::record {

namespace {

template <typename T>
QVariant OrNull(const std::optional<T>& value) {
  // An empty optional becomes a null QVariant that still carries type T, rather than an invalid
  // one.
  return value ? QVariant::fromValue(*value) : QVariant(QMetaType::fromType<T>());
}

QVariant TextOrNull(const QString& text) {
  // NULL in the table reads back through toString as an empty QString, so the row's empty text
  // survives a round trip.
  return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QVariant TimeOrNull(const QDateTime& time) {
  // Times are bound in UTC, and an invalid time is bound as NULL.
  return time.isValid() ? QVariant(time.toUTC()) : QVariant(QMetaType::fromType<QDateTime>());
}

QJsonValue Time(const QDateTime& time) {
  // An invalid time is JSON null, which TimeFrom reads back as an invalid QDateTime.
  return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QDateTime TimeFrom(const QJsonValue& value) {
  // Null, a missing key, or a string that does not parse all give an invalid time.
  return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs) : QDateTime();
}

template <typename T>
std::optional<T> NumberFrom(const QJsonValue& value) {
  // A missing key or null gives nothing rather than 0, so an unknown serial or exit status stays
  // unknown.
  if (!value.isDouble()) return std::nullopt;
  return static_cast<T>(value.toInteger());
}

}  // namespace

// The position of each name is the index BoardFromQuery reads it at; for example, exit_status is
// 12.
const char* const BoardColumns[23] = {
    "id",           "serial",         "serial_place",  "station",    "port",         "adapter",
    "program_file", "program_sha256", "kernel_sha256", "started_at", "finished_at",  "result",
    "exit_status",  "phase",          "message",       "detail",     "records_sent", "records_acknowledged",
    "tool_version", "operator",       "lot",           "slot",       "board_id",
};

QVariantList BoardValues(const BoardRow& row) {
  // This follows the order of BoardColumns. Fields bound without a wrapper (station, port, program
  // file, hashes, result, tool version) go in as empty strings, not NULL, when empty.
  return {row.id,
          OrNull(row.serial),
          TextOrNull(row.serialPlace),
          row.station,
          row.port,
          TextOrNull(row.adapter),
          row.programFile,
          row.programSha256,
          row.kernelSha256,
          TimeOrNull(row.startedAt),
          TimeOrNull(row.finishedAt),
          row.result,
          OrNull(row.exitStatus),
          TextOrNull(row.phase),
          TextOrNull(row.message),
          TextOrNull(row.detail),
          row.recordsSent,
          row.recordsAcknowledged,
          row.toolVersion,
          TextOrNull(row.operatorName),
          TextOrNull(row.lot),
          TextOrNull(row.slot),
          TextOrNull(row.boardId)};
}

BoardRow BoardFromQuery(const QSqlQuery& query) {
  const auto text = [&](int column) { return query.value(column).toString(); };
  const auto number = [&](int column) -> std::optional<qint64> {
    // NULL is kept apart from 0, so a board without a serial reads back with no serial.
    if (query.value(column).isNull()) return std::nullopt;
    return query.value(column).toLongLong();
  };
  const auto time = [&](int column) {
    // Converted to UTC, the same as BoardValues binds it.
    return query.value(column).isNull() ? QDateTime() : query.value(column).toDateTime().toUTC();
  };
  // Read as 64 bits and then narrowed to int for the field.
  const std::optional<qint64> exitStatus = number(12);
  return {.id = text(0),
          .serial = number(1),
          .serialPlace = text(2),
          .station = text(3),
          .port = text(4),
          .adapter = text(5),
          .programFile = text(6),
          .programSha256 = text(7),
          .kernelSha256 = text(8),
          .startedAt = time(9),
          .finishedAt = time(10),
          .result = text(11),
          .exitStatus = exitStatus ? std::optional<int>(static_cast<int>(*exitStatus)) : std::nullopt,
          .phase = text(13),
          .message = text(14),
          .detail = text(15),
          .recordsSent = query.value(16).toInt(),
          .recordsAcknowledged = query.value(17).toInt(),
          .toolVersion = text(18),
          .operatorName = text(19),
          .lot = text(20),
          .slot = text(21),
          .boardId = text(22)};
}

QJsonObject BoardJson(const BoardRow& row) {
  // The keys are the column names. The two optional numbers are null when absent, but empty texts
  // stay empty strings here, unlike in BoardValues.
  return {{"id", row.id},
          {"serial", row.serial ? QJsonValue(*row.serial) : QJsonValue()},
          {"serial_place", row.serialPlace},
          {"station", row.station},
          {"port", row.port},
          {"adapter", row.adapter},
          {"program_file", row.programFile},
          {"program_sha256", row.programSha256},
          {"kernel_sha256", row.kernelSha256},
          {"started_at", Time(row.startedAt)},
          {"finished_at", Time(row.finishedAt)},
          {"result", row.result},
          {"exit_status", row.exitStatus ? QJsonValue(*row.exitStatus) : QJsonValue()},
          {"phase", row.phase},
          {"message", row.message},
          {"detail", row.detail},
          {"records_sent", row.recordsSent},
          {"records_acknowledged", row.recordsAcknowledged},
          {"tool_version", row.toolVersion},
          {"operator", row.operatorName},
          {"lot", row.lot},
          {"slot", row.slot},
          {"board_id", row.boardId}};
}

std::optional<BoardRow> BoardFromJson(const QJsonObject& object) {
  // A missing key reads as an empty string or 0, so a receipt spooled before a column existed
  // still reads.
  BoardRow row{.id = object["id"].toString(),
               .serial = NumberFrom<qint64>(object["serial"]),
               .serialPlace = object["serial_place"].toString(),
               .station = object["station"].toString(),
               .port = object["port"].toString(),
               .adapter = object["adapter"].toString(),
               .programFile = object["program_file"].toString(),
               .programSha256 = object["program_sha256"].toString(),
               .kernelSha256 = object["kernel_sha256"].toString(),
               .startedAt = TimeFrom(object["started_at"]),
               .finishedAt = TimeFrom(object["finished_at"]),
               .result = object["result"].toString(),
               .exitStatus = NumberFrom<int>(object["exit_status"]),
               .phase = object["phase"].toString(),
               .message = object["message"].toString(),
               .detail = object["detail"].toString(),
               .recordsSent = object["records_sent"].toInt(),
               .recordsAcknowledged = object["records_acknowledged"].toInt(),
               .toolVersion = object["tool_version"].toString(),
               .operatorName = object["operator"].toString(),
               .lot = object["lot"].toString(),
               .slot = object["slot"].toString(),
               .boardId = object["board_id"].toString()};
  // A receipt needs an id, a start time that parses and a result. Any other object, such as one
  // whose started_at is missing or unreadable, gives nothing.
  if (row.id.isEmpty() || !row.startedAt.isValid() || row.result.isEmpty()) return std::nullopt;
  return row;
}

}  // namespace qvr::record
