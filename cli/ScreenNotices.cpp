#include "cli/ScreenNotices.h"

#include "cli/JsonEvents.h"

namespace qvr::cli {

namespace {

using run::NoticeKind;

// Scripts follow these in the other events (a board's serial number is in its
// result) or need them not: they are lines for a person only.
bool InJson(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::SerialNumber:
    case NoticeKind::PortBack:
    case NoticeKind::NextBoard:
    case NoticeKind::Stopped:
    case NoticeKind::StoppedForReceipts:
    case NoticeKind::AwaitingLabel:
      return false;
    case NoticeKind::RecordUnreachable:
    case NoticeKind::SpoolReplayed:
    case NoticeKind::SpoolKept:
    case NoticeKind::SpoolUnreadable:
    case NoticeKind::WaitingForRecord:
    case NoticeKind::RecordBack:
    case NoticeKind::ReceiptSpooled:
    case NoticeKind::ReceiptLost:
    case NoticeKind::ReceiptRejected:
    case NoticeKind::RecordReplaced:
    case NoticeKind::PortGone:
    case NoticeKind::AwaitingRemoval:
    case NoticeKind::FailedBoardPause:
    case NoticeKind::LotComplete:
    case NoticeKind::FixtureAlarm:
      break;
  }
  return true;
}

// Failures, and what the user at a station must act on, go where failures
// go: standard error, and even with --quiet.
bool AsFailure(const run::Notice& notice) {
  return notice.message.icon == MessageIcon::Error || notice.kind == NoticeKind::PortGone ||
         notice.kind == NoticeKind::FailedBoardPause;
}

}  // namespace

void ScreenNotices::Tell(const run::Notice& notice) {
  if (InJson(notice.kind)) screen_.Json(MessageObject(notice.port, notice.message));
  // A port's own messages name it already.
  const std::string& text = notice.message.text;
  const std::string line = run::NamesPort(notice.port, text) ? text : label_ + text;
  if (AsFailure(notice)) {
    screen_.Failure(line);
  } else {
    screen_.Info(line);
  }
}

}  // namespace qvr::cli
