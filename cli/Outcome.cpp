#include "cli/Outcome.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>
#include <cstdio>

#include "cli/ExitCodes.h"
#include "cli/FailureDetail.h"
#include "cli/Interrupts.h"
#include "cli/PortList.h"
#include "common/Version.h"
#include "download/Wire.h"

namespace qvr::cli {

namespace {

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

}  // namespace

int ExitStatusFor(ProgramResult result) {
  switch (result) {
    case ProgramResult::Programmed:
      return ExitOk;
    // qvr-program loads the file before it programs; a file that did not load ends the run earlier.
    case ProgramResult::NoFileLoaded:
      return ExitFileMissing;
    case ProgramResult::KernelNotLoaded:
      return ExitKernelNotLoaded;
    case ProgramResult::CannotOpenPort:
      return ExitCannotOpenPort;
    case ProgramResult::NoResponse:
      return ExitNoResponse;
    case ProgramResult::IllegalResponse:
      return ExitIllegalResponse;
    case ProgramResult::EraseError:
      return ExitEraseError;
    case ProgramResult::ProgrammingError:
    case ProgramResult::OutOfStep:
      return ExitProgrammingError;
    case ProgramResult::NoAcknowledge:
      return ExitNoAcknowledge;
    case ProgramResult::PortFailure:
      return ExitPortError;
    case ProgramResult::Interrupted:
      break;
  }
  return InterruptedStatus();
}

Outcome MakeOutcome(const std::string& port, ProgramResult result, std::optional<Message> message,
                    const RunDetail& run, double seconds) {
  Outcome outcome{.port = port,
                  .result = result,
                  .exitStatus = ExitStatusFor(result),
                  .detail = FailureDetail(result, run, port),
                  .run = run,
                  .seconds = seconds};
  if (message) {
    outcome.message = *message;
  } else if (result == ProgramResult::Interrupted) {
    outcome.message = {"Interrupted; " + port + " closed", "", MessageIcon::Error};
  }
  return outcome;
}

std::string SummaryLine(const Outcome& outcome) {
  const RunDetail& run = outcome.run;
  return "Sent " + std::to_string(run.bytesSent) + " bytes and " + std::to_string(run.recordsSent) +
         " records (" + std::to_string(run.recordsAcknowledged) + " acknowledged) in " +
         OneDecimal(outcome.seconds) + " s; the line alone takes " + OneDecimal(LineSeconds(run.bytesSent)) +
         " s at 9600 baud";
}

QJsonObject ResultObject(const Outcome& outcome, const FileFacts& file) {
  const RunDetail& run = outcome.run;
  QJsonObject result{
      {"event", "result"},
      {"exit", outcome.exitStatus},
      {"message", QString::fromStdString(outcome.message.text)},
      {"detail", QString::fromStdString(outcome.detail)},
      {"phase", QString::fromStdString(PhaseKey(run.phase))},
      {"port", QString::fromStdString(outcome.port)},
      {"file", QString::fromStdString(file.name)},
      {"sha256", QString::fromStdString(file.sha256)},
      {"records_sent", run.recordsSent},
      {"records_acknowledged", run.recordsAcknowledged},
      {"bytes_sent", static_cast<qint64>(run.bytesSent)},
      {"seconds", Rounded(outcome.seconds)},
      {"line_seconds", Rounded(LineSeconds(run.bytesSent))},
  };
  if (outcome.board > 0) result["board"] = outcome.board;
  return result;
}

QJsonObject ReceiptObject(const Outcome& outcome, const FileFacts& file,
                          const std::optional<PortDescription>& adapter) {
  QJsonArray ranges;
  for (const std::string& range : file.ranges) ranges.append(QString::fromStdString(range));
  QJsonValue usb;
  if (adapter && adapter->usbId) {
    usb = QJsonObject{{"usb", QString::fromStdString(UsbIdText(adapter->usbId))},
                      {"serial", QString::fromStdString(adapter->serialNumber)}};
  }
  return {
      {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
      {"port", QString::fromStdString(outcome.port)},
      {"adapter", usb},
      {"board", outcome.board},
      {"file", QString::fromStdString(file.name)},
      {"sha256", QString::fromStdString(file.sha256)},
      {"kernel", QString::fromStdString(file.kernelName)},
      {"kernel_sha256", QString::fromStdString(file.kernelSha256)},
      {"ranges", ranges},
      {"records_sent", outcome.run.recordsSent},
      {"records_acknowledged", outcome.run.recordsAcknowledged},
      {"result", outcome.result == ProgramResult::Programmed    ? "programmed"
                 : outcome.result == ProgramResult::Interrupted ? "interrupted"
                                                                : "failed"},
      {"message", QString::fromStdString(outcome.message.text)},
      {"detail", QString::fromStdString(outcome.detail)},
      {"exit", outcome.exitStatus},
      {"seconds", Rounded(outcome.seconds)},
      {"version", VersionText},
  };
}

QJsonObject MessageObject(const std::string& port, const Message& message) {
  QJsonObject object{
      {"event", "message"},
      {"text", QString::fromStdString(message.text)},
      {"caption", QString::fromStdString(message.caption)},
      {"icon", message.icon == MessageIcon::Error ? "error" : "information"},
  };
  if (!port.empty()) object["port"] = QString::fromStdString(port);
  return object;
}

}  // namespace qvr::cli
