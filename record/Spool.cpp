#include "record/Spool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "common/WholeFile.h"
#include "record/Boards.h"

namespace qvr::record {

namespace {

constexpr char Suffix[] = ".json";

QString FolderName(const Target& target) {
  return QCryptographicHash::hash(target.Name().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

std::optional<BoardRow> ReadReceipt(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
  return document.isObject() ? BoardFromJson(document.object()) : std::nullopt;
}

}  // namespace

Spool::Spool(const QString& folder, const Target& target)
    : folder_(QDir(folder).filePath(FolderName(target))), targetName_(target.Name()) {}

bool Spool::Put(const BoardRow& row, QString& error) const {
  if (!QDir().mkpath(folder_)) {
    error = "Cannot make the spool folder " + folder_ + ": check that it may be written";
    return false;
  }
  QJsonObject receipt = BoardJson(row);
  receipt["target"] = targetName_;
  const QString file = QDir(folder_).filePath(row.id + Suffix);
  const QByteArray line = QJsonDocument(receipt).toJson(QJsonDocument::Compact) + '\n';
  std::string reason;
  if (WriteWholeFile(QFile::encodeName(file).toStdString(),
                     {line.constData(), static_cast<std::size_t>(line.size())}, reason))
    return true;
  error = "Cannot write " + file + " into the spool: " + QString::fromStdString(reason);
  return false;
}

bool Spool::Empty() const { return QDir(folder_).entryList({QString("*") + Suffix}, QDir::Files).isEmpty(); }

std::optional<int> Spool::Replay(QSqlDatabase& database, QString& error, QStringList& unreadable) const {
  const QDir folder(folder_);
  int written = 0;
  for (const QString& name : folder.entryList({QString("*") + Suffix}, QDir::Files, QDir::Name)) {
    const QString file = folder.filePath(name);
    const std::optional<BoardRow> row = ReadReceipt(file);
    if (!row) {
      // Another station may have written and removed it meanwhile.
      if (QFile::exists(file)) unreadable << file;
      continue;
    }
    if (!FinishBoard(database, *row, error)) return std::nullopt;
    QFile::remove(file);
    ++written;
  }
  return written;
}

}  // namespace qvr::record
