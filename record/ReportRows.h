#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

#include "record/Report.h"

// What the report's queries share: one statement's rows, and the conditions
// that sort boards into how they ended.
namespace qvr::record {

// Boards that have ended since the bound time; those that failed.
inline constexpr char Ended[] = " FROM boards WHERE started_at >= ? AND result NOT IN ('started', 'unused')";
// The boards, the programmed and the interrupted of a Count, from CountAt.
inline constexpr char Counted[] =
    "count(*), sum(CASE WHEN result = 'ok' THEN 1 ELSE 0 END),"
    " sum(CASE WHEN result = 'interrupted' THEN 1 ELSE 0 END)";

// Runs `statement` with `since` bound to each of its marks and hands each row to `take`.
bool Rows(QSqlDatabase& database, const QString& statement, const QDateTime& since,
          const std::function<void(const QSqlQuery&)>& take, QString& error);

Count CountAt(const QSqlQuery& query, int column);

bool ReadSeries(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error);

}  // namespace qvr::record
