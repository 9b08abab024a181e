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
  SqlBoardRecord(const SessionSetup& setup, std::string port, const std::optional<PortDescription>& adapter,
                 NoticeSink& notices);

  // What the port's download sends: with a serial number the program
  // carrying the board's number, else the run's images.
  const Images& DownloadImages() const override { return images_ ? images_->Get() : setup_.images; }

  // Before each board: takes its serial number from the record and writes it
  // into the port's program image; a number taken for a board that did not
  // come is kept for the next. Nothing when the board may start; else the
  // outcome of a board that was not started. At a station a record that
  // cannot be reached is tried again until it answers or the run is stopped
  // (an interrupted outcome, in the probe phase).
  std::optional<Outcome> TakeNumber() override;

  // Writes the board's receipt into the record, or into the spool when the
  // record cannot be reached, before the result is shown; sets the outcome's
  // serial number and tells it.
  void Keep(Outcome& outcome) override;

  // A station that ends with a number taken and no board for it: the number
  // is kept as unused.
  void EndStation() override;

 private:
  record::Start Start(QString& error);
  std::optional<Outcome> NotStarted(const std::string& detail) const;
  bool PauseBeforeRetry() const;
  void Tell(NoticeKind kind, std::string text, MessageIcon icon) const;
  record::BoardRow NewRow() const;
  void Write(const record::BoardRow& row);
  bool WriteIntoRecord(const record::BoardRow& row, QString& error);
  void ReplaySpool();

  const SessionSetup& setup_;
  const std::string port_;
  const QString adapter_;
  NoticeSink& notices_;
  record::Connection connection_;
  const record::Spool spool_;
  std::optional<BoardImages> images_;
  std::optional<record::BoardRow> started_;  // the board that holds a number and has not ended
};

}  // namespace qvr::run
