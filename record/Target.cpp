#include "record/Target.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "common/DatabaseUrl.h"
#include "record/PasswordFile.h"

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
    error = QString("the URL carries a password; put it in PGPASSWORD or %1 instead").arg(PasswordFile);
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

// The sslmode that `option` sets, or `sslmode` when it sets none;
// requiressl=1 is libpq's old way of saying require.
QString SslModeOf(const PQconninfoOption& option, const QString& sslmode) {
  const QString key = option.keyword;
  if (key == "sslmode") return QString::fromUtf8(option.val);
  if (key == "requiressl" && QString::fromUtf8(option.val) == "1" && sslmode.isEmpty()) return "require";
  return sslmode;
}

// The TLS a connection asks for: the URL's sslmode, else libpq's PGSSLMODE.
SslRequest SslRequestOf(const QString& sslmode) {
  if (!sslmode.isEmpty()) return {.mode = sslmode, .setting = "sslmode=" + sslmode};
  const QString fromEnvironment = qEnvironmentVariable("PGSSLMODE");
  return {.mode = fromEnvironment, .setting = "PGSSLMODE=" + fromEnvironment};
}

// libpq without TLS (as built for Windows here) says so when asked which library it has.
bool ClientHasTls() { return PQsslAttribute(nullptr, "library") != nullptr; }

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
  QString sslmode;
  for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
    if (!option->val) continue;
    if (!Take(target, *option, error)) return std::nullopt;
    sslmode = SslModeOf(*option, sslmode);
  }
  if (const auto refusal = RefusalWithoutTls(SslRequestOf(sslmode), ClientHasTls())) {
    error = *refusal;
    return std::nullopt;
  }
  return target;
}

}  // namespace

std::optional<QString> RefusalWithoutTls(const SslRequest& request, bool clientHasTls) {
  static const QStringList needTls{"require", "verify-ca", "verify-full"};
  if (clientHasTls || !needTls.contains(request.mode)) return std::nullopt;
  return request.setting +
         " asks for TLS, which this build's PostgreSQL client does not have, and the record is never sent "
         "in the clear instead: reach the server through a tunnel that encrypts (ssh -L, stunnel) and "
         "connect to the tunnel with sslmode=disable, or, where the server is on a trusted network, use "
         "sslmode=disable or sslmode=prefer";
}

QString Target::Name() const {
  if (kind == Kind::SQLite) return QDir::toNativeSeparators(file);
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
