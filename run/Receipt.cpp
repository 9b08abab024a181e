/*
 * Turns one board's Outcome, the facts of its file and its adapter into the JSON object of a
 * receipt line. The adapter, the serial number and the four tags become JSON null when not known,
 * never empty strings. The time is read when the object is built, in UTC with milliseconds.
 */
#include "run/Receipt.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>

#include "common/Version.h"
#include "run/AdapterText.h"

namespace qvr::run {

namespace {

// Rounds to whole milliseconds: 2.34567 s becomes 2.346.
double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Null where not known, as the adapter and the serial number are.
QJsonValue Known(const std::string& text) { return text.empty() ? QJsonValue() : QJsonValue(Text(text)); }

QString ResultText(const Outcome& outcome) {
  // result is optional, so an empty one fails both comparisons and is written as "failed". Every
  // result other than Programmed and Interrupted is also written as "failed".
  if (outcome.result == ProgramResult::Programmed) return "programmed";
  return outcome.result == ProgramResult::Interrupted ? "interrupted" : "failed";
}

}  // namespace

QJsonObject ReceiptObject(const Outcome& outcome, const FileFacts& file,
                          const std::optional<PortDescription>& adapter) {
  QJsonArray ranges;
  for (const std::string& range : file.ranges) ranges.append(Text(range));
  QJsonValue usb;
  // The adapter becomes an object only when it has a USB id. Otherwise usb stays a default
  // QJsonValue, which is null.
  if (adapter && adapter->usbId) {
    usb = QJsonObject{{"usb", Text(UsbIdText(adapter->usbId))}, {"serial", Text(adapter->serialNumber)}};
  }
  // board is 0 for a board programmed away from a station.
  return {
      {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
      {"port", Text(outcome.port)},
      {"adapter", usb},
      {"board", outcome.board},
      {"serial", outcome.serial ? QJsonValue(static_cast<qint64>(*outcome.serial)) : QJsonValue()},
      {"file", Text(file.name)},
      {"sha256", Text(file.sha256)},
      {"kernel", Text(file.kernelName)},
      {"kernel_sha256", Text(file.kernelSha256)},
      {"ranges", ranges},
      {"records_sent", outcome.run.recordsSent},
      {"records_acknowledged", outcome.run.recordsAcknowledged},
      {"result", ResultText(outcome)},
      {"message", Text(outcome.message.text)},
      {"detail", Text(outcome.detail)},
      {"exit", outcome.exitStatus},
      {"seconds", Rounded(outcome.seconds)},
      {"version", VersionText},
      {"operator", Known(outcome.tags.operatorName)},
      {"lot", Known(outcome.tags.lot)},
      {"slot", Known(outcome.tags.slot)},
      {"board_id", Known(outcome.tags.boardId)},
  };
}

}  // namespace qvr::run
