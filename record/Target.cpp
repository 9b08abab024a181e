#include "record/Target.h"

#include <libpq-fe.h>

#include <QFileInfo>
#include <memory>

#include "common/DatabaseUrl.h"

namespace qvr::record {

namespace {

struct FreeOptions {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
struct FreeText {
  void operator()(char* text) const { PQfreemem(text); }
};

// A value in libpq's "key='value'" form: quotes and backslashes escaped.
QString Quoted(QString value) {
  value.replace('\\', "\\\\").replace('\'', "\\'");
  return "'" + value + "'";
}

// Fills the PostgreSQL target from libpq's reading of the URL; false with
// `error` set when a value cannot be handed on.
bool Take(Target& target, const PQconninfoOption& option, QString& error) {
  const QString key = option.keyword;
  const QString value = QString::fromUtf8(option.val);
  if (key == "password") {
    error = "the URL carries a password; put it in PGPASSWORD or ~/.pgpass instead";
    return false;
  }
  if (key == "host") {
    target.host = value;
  } else if (key == "port") {
    bool number = false;
    target.port = value.toInt(&number);
    if (!number || target.port < 1 || target.port > 65535) {
      error = "the port must be a number from 1 to 65535, got '" + value + "'";
      return false;
    }
  } else if (key == "user") {
    target.user = value;
  } else if (key == "dbname") {
    target.database = value;
  } else if (value.contains(';')) {
    // Qt's driver reads ';' as a separator between options.
    error = "the parameter " + key + " may not contain ';'";
    return false;
  } else {
    target.options += (target.options.isEmpty() ? "" : " ") + key + "=" + Quoted(value);
  }
  return true;
}

std::optional<Target> ParseUrl(const QString& text, QString& error) {
  char* rawError = nullptr;
  const std::unique_ptr<PQconninfoOption, FreeOptions> options(
      PQconninfoParse(text.toUtf8().constData(), &rawError));
  const std::unique_ptr<char, FreeText> libpqError(rawError);
  if (!options) {
    error = libpqError ? QString::fromUtf8(libpqError.get()).trimmed() : "libpq cannot read it";
    return std::nullopt;
  }
  Target target{.kind = Target::Kind::PostgreSQL};
  for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
    if (option->val && !Take(target, *option, error)) return std::nullopt;
  }
  return target;
}

}  // namespace

QString Target::Name() const {
  if (kind == Kind::SQLite) return file;
  const QString where = host.isEmpty() ? "" : host + (port > 0 ? ":" + QString::number(port) : "");
  return "postgresql://" + (user.isEmpty() ? "" : user + "@") + where + "/" + database;
}

std::optional<Target> ParseTarget(const QString& text, QString& error) {
  if (IsDatabaseUrl(text.toStdString())) return ParseUrl(text, error);
  if (text.isEmpty()) {
    error = "the file name is empty";
    return std::nullopt;
  }
  return Target{.kind = Target::Kind::SQLite, .file = QFileInfo(text).absoluteFilePath()};
}

}  // namespace qvr::record
