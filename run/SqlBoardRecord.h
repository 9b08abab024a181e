#pragma once

#include <optional>
#include <string>

#include "images/BoardImages.h"
#include "record/BoardRow.h"
#include "record/Boards.h"
#include "record/Connection.h"
#include "record/Spool.h"
#include "run/SqlRecordSession.h"

namespace qvr::run {

// One port's boards in the record, on the port's own thread: each board's
// serial number before it starts, and its receipt when it ends. What the
// record says of them goes to the port's notices.
class SqlBoardRecord : public BoardRecord {
 public:
  SqlBoardRecord(const SessionSetup& setup, SessionState& state, std::string port,
                 const std::optional<PortDescription>& adapter, NoticeSink& notices,
                 const std::optional<HeldNumber>& held);

  // What the port's download sends: with a serial number the program
  // carrying the board's number, else the run's images.
  const Images& DownloadImages() const override { return images_ ? images_->Get() : setup_.images; }

  // Before each board: takes its serial number from the record and writes it
  // into the port's program image; a number taken for a board that did not
  // come is kept for the next, and a number the fixture holds goes to its
  // board again, in a row of its own. Nothing when the board may start;
  // else the outcome of a board that was not started. At a station a record
  // that cannot be reached is tried again until it answers or the run is
  // stopped (an interrupted outcome, in the probe phase). A record that is
  // not the one the run began with (replaced, moved, deleted) gives no
  // number and ends the fixture's run.
  std::optional<Outcome> TakeNumber() override;

  // Writes the board's receipt into the record, or into the spool when the
  // record cannot be reached, before the result is shown; sets the outcome's
  // serial number and tells it. A board that was not programmed keeps its
  // number for the fixture.
  bool Keep(Outcome& outcome) override;

  void BoardLeft() override { held_.reset(); }

  // A station that ends with a number taken and no board for it: the number
  // is kept as unused, and held for the fixture.
  void EndStation() override;

  std::optional<HeldNumber> Held() const override;
  bool ReceiptLost() const override { return state_.ReceiptLost(); }

 private:
  // How the record answered when a number was asked of it.
  enum class Taken { Started, RanOut, Unreachable, Replaced };
  // Whether the record is the one the run began with.
  enum class Origin { Same, Other, Unknown };

  Taken Take(QString& error);
  Taken StartRow(record::BoardRow& row, QString& error);
  Origin CheckOrigin(QString& error);
  std::optional<Outcome> OriginOutcome();
  std::optional<Outcome> NotStarted(const std::string& detail) const;
  Outcome Replaced(const QString& error) const;
  Outcome Stopped() const;
  bool PauseBeforeRetry() const;
  void Tell(NoticeKind kind, std::string text, MessageIcon icon) const;
  record::BoardRow NewRow() const;
  bool Write(const record::BoardRow& row);
  bool Spool(const record::BoardRow& row, const std::string& why, bool refused);
  record::Finished WriteIntoRecord(const record::BoardRow& row, QString& error);
  void ReplaySpool();

  const SessionSetup& setup_;
  SessionState& state_;
  const std::string port_;
  const QString adapter_;
  NoticeSink& notices_;
  record::Connection connection_;
  const record::Spool spool_;
  std::optional<BoardImages> images_;
  std::optional<record::BoardRow> started_;  // the board that holds a number and has not ended
  std::optional<qint64> held_;               // the number of the board in the fixture, for a try again
  QString unreachable_;  // why the record failed the last thing asked of it; empty once it answers
};

}  // namespace qvr::run
