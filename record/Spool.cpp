/*
 * Keeps board receipts that the record could not take as one-line JSON files, one per board id, in
 * a folder for each target under the spool folder, and writes them into the database later. Put
 * and PutAside write through PutInto. Replay reads each file in name order, hands it to
 * FinishSpooledBoard, and then removes it, keeps it, or moves it aside through Reject.
 */
#include "record/Spool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "common/WholeFile.h"
#include "record/Boards.h"

namespace qvr::record {

namespace {

constexpr char Suffix[] = ".json";

// The first 16 hex digits of the SHA-256 of the target's name, so any name gives a plain folder
// name.
QString FolderName(const Target& target) {
  return QCryptographicHash::hash(target.Name().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

std::optional<BoardRow> ReadReceipt(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
  // A file that cannot be opened, holds no JSON, or holds JSON that is not an object gives
  // nothing, as does a failed BoardFromJson.
  return document.isObject() ? BoardFromJson(document.object()) : std::nullopt;
}

}  // namespace

Spool::Spool(const QString& folder, const Target& target)
    : folder_(QDir(folder).filePath(FolderName(target))), targetName_(target.Name()) {}

QString Spool::Folder() const { return QDir::toNativeSeparators(folder_); }

bool Spool::Put(const BoardRow& row, QString& error) const { return PutInto(folder_, row, error); }

bool Spool::PutAside(const BoardRow& row, QString& error) const {
  return PutInto(QDir(folder_).filePath(RejectedFolder), row, error);
}

bool Spool::PutInto(const QString& folder, const BoardRow& row, QString& error) const {
  if (!QDir().mkpath(folder)) {
    error =
        "Cannot make the spool folder " + QDir::toNativeSeparators(folder) + ": check that it may be written";
    return false;
  }
  QJsonObject receipt = BoardJson(row);
  receipt["target"] = targetName_;
  // The board's id names the file, one receipt per id.
  const QString file = QDir(folder).filePath(row.id + Suffix);
  const QByteArray line = QJsonDocument(receipt).toJson(QJsonDocument::Compact) + '\n';
  std::string reason;
  if (WriteWholeFile(QFile::encodeName(file).toStdString(),
                     {line.constData(), static_cast<std::size_t>(line.size())}, reason))
    return true;
  error =
      "Cannot write " + QDir::toNativeSeparators(file) + " into the spool: " + QString::fromStdString(reason);
  return false;
}

bool Spool::Empty() const { return Count() == 0; }

int Spool::Count() const {
  // QDir::Files leaves out the rejected/ folder, and only .json files count.
  return static_cast<int>(QDir(folder_).entryList({QString("*") + Suffix}, QDir::Files).size());
}

// A receipt the record refuses moves aside, into rejected/, so that the
// receipts after it still go in; one that could not be tried for want of
// the record stays, with every one after it.
std::optional<int> Spool::Replay(QSqlDatabase& database, QString& error, QStringList& unreadable,
                                 std::vector<Refused>* rejected) const {
  const QDir folder(folder_);
  int written = 0;
  // Name order makes the replay order repeatable.
  for (const QString& name : folder.entryList({QString("*") + Suffix}, QDir::Files, QDir::Name)) {
    const QString file = folder.filePath(name);
    const std::optional<BoardRow> row = ReadReceipt(file);
    if (!row) {
      // Another station may have written and removed it meanwhile.
      if (QFile::exists(file)) unreadable << QDir::toNativeSeparators(file);
      continue;
    }
    QString refusal;
    const Finished finished = FinishSpooledBoard(database, *row, refusal);
    // finished converts to true once the receipt is written; otherwise refused separates a
    // refusal, which moves the file aside, from a record failure, which ends the replay.
    if (finished) {
      QFile::remove(file);
      ++written;
    } else if (!finished.refused) {
      error = refusal;
      return std::nullopt;
    } else {
      const QString aside = Reject(file);
      if (rejected) rejected->push_back({.file = aside.isEmpty() ? file : aside, .reason = refusal});
    }
  }
  return written;
}

QString Spool::Reject(const QString& file) const {
  const QString folder = QDir(folder_).filePath(RejectedFolder);
  const QString aside = QDir(folder).filePath(QFileInfo(file).fileName());
  // Empty when the folder cannot be made or the rename fails; the file then stays where it was.
  if (!QDir().mkpath(folder) || !QFile::rename(file, aside)) return "";
  return aside;
}

}  // namespace qvr::record
