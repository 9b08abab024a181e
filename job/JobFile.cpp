/*
 * Reads and writes *.qvrjob files as JSON through Qt. ReadJob opens the file, ParseJob turns its
 * bytes into one object, and JobOf checks the keys and builds the Job (required keys, then
 * ReadRecord and ReadLine) before JobFault judges the whole. Every helper throws JobFileFault, and
 * only ReadJob catches it, putting the file name in front. Paths are made absolute from the file's
 * folder on reading and relative again on writing, so a job moves with its folder. WriteJob builds
 * the object with WriteRecord and WriteLine, which leave out unset keys, and hands the text to
 * WriteWholeFile.
 */
#include "job/JobFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <limits>

#include "common/DatabaseUrl.h"
#include "common/WholeFile.h"
#include "job/JobPath.h"
#include "job/JobRules.h"

namespace qvr {

namespace {

namespace fs = std::filesystem;

// CheckKeys refuses any key not listed, so a misspelt key fails rather than being ignored; a new
// Job field needs its key here as well as in JobOf and ObjectOf.
const QStringList JobKeys{"name",   "program",      "kernel",           "log",     "slots",  "record",
                          "serial", "serial_start", "serial_overwrite", "station", "layout", "reject",
                          "lot",    "quantity",     "alarm_after",      "locked",  "scan"};
const QStringList SlotKeys{"name", "port"};

// Thrown while a job is read: what is wrong with it.
struct JobFileFault {
  // The fault without the file's name; ReadJob adds it.
  std::string text;
};

// fs::absolute works from the process's current folder, so a relative job name is taken from
// there.
std::string Folder(const std::string& fileName) {
  return fs::absolute(fs::path(fileName)).parent_path().string();
}

// Throws on the first unknown key, listing every known key so the user sees the spelling wanted.
void CheckKeys(const QJsonObject& object, const QStringList& known, const std::string& what) {
  for (const QString& key : object.keys()) {
    if (known.contains(key)) continue;
    throw JobFileFault{"unknown key \"" + key.toStdString() + "\" in " + what + "; it has " +
                       known.join(", ").toStdString()};
  }
}

// A missing key and a key of the wrong type give different messages; JSON null counts as present
// but not text.
std::string Text(const QJsonObject& object, const QString& key, const std::string& what) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined())
    throw JobFileFault{what + " has no \"" + key.toStdString() + "\": see man qvr-station for a job's keys"};
  if (!value.isString()) throw JobFileFault{"\"" + key.toStdString() + "\" of " + what + " must be text"};
  return value.toString().toStdString();
}

// A key a job may leave out.
std::string OptionalText(const QJsonObject& object, const QString& key) {
  // An absent key gives "", which callers treat as not set; a present key must still be text, so
  // "lot": 5 fails.
  return object.contains(key) ? Text(object, key, "the job") : "";
}

// An SQLite file lies beside the job, as its other files do.
std::string RecordFromJob(const std::string& fileName, const std::string& record) {
  // An absent record stays empty either way, since JoinJobPath returns an empty path unchanged.
  return IsDatabaseUrl(record) ? record : PathFromJob(fileName, record);
}

void ReadRecord(const QJsonObject& object, const std::string& fileName, Job& job) {
  job.record = RecordFromJob(fileName, OptionalText(object, "record"));
  job.serial = OptionalText(object, "serial");
  job.station = OptionalText(object, "station");
  if (object.contains("serial_start")) {
    const QJsonValue start = object.value("serial_start");
    // JSON numbers are doubles: a fractional value such as 12.5 fails because toInteger does not
    // give it back exactly. Its range is checked later, against the serial format, by JobFault.
    if (!start.isDouble() || start.toDouble() != static_cast<double>(start.toInteger()))
      throw JobFileFault{"\"serial_start\" of the job must be a whole number"};
    job.serialStart = start.toInteger();
  }
  if (object.contains("serial_overwrite")) {
    if (!object.value("serial_overwrite").isBool())
      throw JobFileFault{"\"serial_overwrite\" of the job must be true or false"};
    job.serialOverwrite = object.value("serial_overwrite").toBool();
  }
}

// A whole number of 1 or more.
std::optional<int> OptionalCount(const QJsonObject& object, const QString& key) {
  // Accepts 1 to INT_MAX: 0, -3, 2.5 and 3000000000 are all refused.
  if (!object.contains(key)) return std::nullopt;
  const QJsonValue value = object.value(key);
  if (!value.isDouble() || value.toDouble() != static_cast<double>(value.toInteger()) ||
      value.toInteger() < 1 || value.toInteger() > std::numeric_limits<int>::max())
    throw JobFileFault{"\"" + key.toStdString() + "\" of the job must be a whole number from 1"};
  return static_cast<int>(value.toInteger());
}

bool OptionalFlag(const QJsonObject& object, const QString& key) {
  if (!object.contains(key)) return false;
  if (!object.value(key).isBool())
    throw JobFileFault{"\"" + key.toStdString() + "\" of the job must be true or false"};
  return object.value(key).toBool();
}

// "2x4": two rows of four fixtures.
std::optional<JobLayout> LayoutOf(const std::string& text) {
  // An absent or empty "layout" means none.
  if (text.empty()) return std::nullopt;
  // One or two digits with no leading zero, so rows and columns run from 1 to 99; "0x4", "2X4" and
  // "100x1" fail. Static, so it is compiled once.
  static const QRegularExpression form("^([1-9][0-9]?)x([1-9][0-9]?)$");
  const QRegularExpressionMatch match = form.match(QString::fromStdString(text));
  if (!match.hasMatch())
    throw JobFileFault{"\"layout\" of the job must be ROWSxCOLUMNS, such as \"2x4\", got \"" + text + "\""};
  return JobLayout{.rows = match.captured(1).toInt(), .columns = match.captured(2).toInt()};
}

void ReadLine(const QJsonObject& object, Job& job) {
  job.layout = LayoutOf(OptionalText(object, "layout"));
  job.reject = OptionalText(object, "reject");
  job.lot = OptionalText(object, "lot");
  job.quantity = OptionalCount(object, "quantity");
  job.alarmAfter = OptionalCount(object, "alarm_after");
  job.locked = OptionalFlag(object, "locked");
  job.scan = OptionalFlag(object, "scan");
}

// `index` counts from 0, while the messages count slots from 1.
JobSlot SlotOf(const QJsonValue& value, int index) {
  const std::string what = "slot " + std::to_string(index + 1);
  if (!value.isObject()) throw JobFileFault{what + " must be an object {\"name\", \"port\"}"};
  const QJsonObject slot = value.toObject();
  CheckKeys(slot, SlotKeys, what);
  return {.name = Text(slot, "name", what), .port = Text(slot, "port", what)};
}

// Required keys are read in the order name, program, kernel, log, and the first missing one
// throws. A missing "slots" is undefined, not an array, and fails; an empty list passes here and
// is refused by JobFault.
Job JobOf(const QJsonObject& object, const std::string& fileName) {
  CheckKeys(object, JobKeys, "the job");
  Job job{.name = Text(object, "name", "the job"),
          .program = PathFromJob(fileName, Text(object, "program", "the job")),
          .kernel = PathFromJob(fileName, Text(object, "kernel", "the job")),
          .log = PathFromJob(fileName, Text(object, "log", "the job"))};
  const QJsonValue slots = object.value("slots");
  if (!slots.isArray()) throw JobFileFault{"\"slots\" must be a list of slots, each {\"name\", \"port\"}"};
  const QJsonArray list = slots.toArray();
  // Slots keep file order, so the numbers in messages match the file.
  for (int i = 0; i < list.size(); ++i) job.slots.push_back(SlotOf(list.at(i), i));
  ReadRecord(object, fileName, job);
  ReadLine(object, job);
  return job;
}

// Line and column, as editors count them, of the character Qt's parser read
// last: its offset is just past it.
std::string Where(const QByteArray& text, int offset) {
  const qsizetype at = std::max(0, offset - 1);
  const QByteArray before = text.left(at);
  const int line = static_cast<int>(before.count('\n')) + 1;
  const int column = static_cast<int>(at - before.lastIndexOf('\n'));
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

QJsonObject ParseJob(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError)
    throw JobFileFault{Where(text, error.offset) + ": " + error.errorString().toStdString() +
                       ": a job file is JSON (see man qvr-station)"};
  // A top-level array or scalar parses but is refused.
  if (!document.isObject()) throw JobFileFault{"a job file holds one JSON object (see man qvr-station)"};
  return document.object();
}

// A path outside the folder comes back absolute, as it is.
QString Relative(const std::string& path, const std::string& folder) {
  return QString::fromStdString(RelativeJobPath(path, folder, HostPathStyle()));
}

// The record's keys only when the job keeps a record.
void WriteRecord(const Job& job, const std::string& folder, QJsonObject& object) {
  // Without a record, "station" and "serial" are not written even when set; RecordFault refuses
  // such a job.
  if (job.record.empty()) return;
  object["record"] =
      IsDatabaseUrl(job.record) ? QString::fromStdString(job.record) : Relative(job.record, folder);
  if (!job.station.empty()) object["station"] = QString::fromStdString(job.station);
  // serial_start and serial_overwrite go out whenever serial does, even at their defaults.
  if (job.serial.empty()) return;
  object["serial"] = QString::fromStdString(job.serial);
  object["serial_start"] = static_cast<qint64>(job.serialStart);
  object["serial_overwrite"] = job.serialOverwrite;
}

// The line's keys only where the job sets them.
void WriteLine(const Job& job, QJsonObject& object) {
  if (job.layout) object["layout"] = QString("%1x%2").arg(job.layout->rows).arg(job.layout->columns);
  // Pointers to the members avoid copying the strings; each one is written only when non-empty.
  for (const auto& [key, text] : {std::pair{"reject", &job.reject}, std::pair{"lot", &job.lot}}) {
    if (!text->empty()) object[key] = QString::fromStdString(*text);
  }
  if (job.quantity) object["quantity"] = *job.quantity;
  if (job.alarmAfter) object["alarm_after"] = *job.alarmAfter;
  // False flags and unset counts are left out, and reading an absent key gives the same default
  // back.
  if (job.locked) object["locked"] = true;
  if (job.scan) object["scan"] = true;
}

// The required keys are always written, even when empty, so ReadJob finds each of them.
QJsonObject ObjectOf(const Job& job, const std::string& folder) {
  QJsonArray slots;
  for (const JobSlot& slot : job.slots)
    slots.append(QJsonObject{{"name", QString::fromStdString(slot.name)},
                             {"port", QString::fromStdString(slot.port)}});
  QJsonObject object{{"name", QString::fromStdString(job.name)},
                     {"program", Relative(job.program, folder)},
                     {"kernel", Relative(job.kernel, folder)},
                     {"log", Relative(job.log, folder)},
                     {"slots", slots}};
  WriteRecord(job, folder, object);
  WriteLine(job, object);
  return object;
}

}  // namespace

std::string PathFromJob(const std::string& jobFile, const std::string& path) {
  return JoinJobPath(Folder(jobFile), path, HostPathStyle());
}

std::optional<Job> ReadJob(const std::string& fileName, std::string& error) {
  // decodeName turns the file name from the system's encoding into a QString.
  QFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
  if (!file.open(QIODevice::ReadOnly)) {
    error = "Cannot read the job " + fileName + ": " + file.errorString().toStdString();
    return std::nullopt;
  }
  try {
    const Job job = JobOf(ParseJob(file.readAll()), fileName);
    // A JobFault is thrown as a JobFileFault so that the one catch below adds the file name to it
    // too.
    if (const auto fault = JobFault(job)) throw JobFileFault{*fault};
    return job;
  } catch (const JobFileFault& fault) {
    error = fileName + ": " + fault.text;
    return std::nullopt;
  }
}

bool WriteJob(const Job& job, const std::string& fileName, std::string& error) {
  // Paths are made relative to the folder of the file being written, not of the file the job was
  // read from.
  const QByteArray text = QJsonDocument(ObjectOf(job, Folder(fileName))).toJson(QJsonDocument::Indented);
  std::string reason;
  if (WriteWholeFile(fileName, {text.constData(), static_cast<std::size_t>(text.size())}, reason))
    return true;
  error = "Cannot write the job " + fileName + ": " + reason;
  return false;
}

}  // namespace qvr
