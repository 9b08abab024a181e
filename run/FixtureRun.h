#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/Downloader.h"
#include "ports/ComPort.h"
#include "run/Lot.h"
#include "run/Notice.h"
#include "run/Outcome.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"

namespace qvr::run {

// What comes between two boards on a fixture.
enum class BetweenBoards {
  // The next board is probed for at once; after a failed one, a while later
  // (qvr-program --repeat).
  PauseAfterFailure,
  // The board must be taken out first, so that none is programmed twice
  // (the station).
  AwaitRemoval,
};

// Where a fixture's boards begin and end.
struct FixturePlan {
  int lastBoard = 0;          // the boards are numbered on from this one
  std::optional<int> boards;  // how many before the fixture's run ends; none: until it is stopped
  bool boardIn = false;       // the last board has not been taken out yet (AwaitRemoval)
  BetweenBoards between = BetweenBoards::PauseAfterFailure;
};

// One fixture of a run and what its boards go through: its port, the
// download on it, and the record of its boards.
struct Fixture {
  Downloader& downloader;
  ComPort& port;
  std::string name;               // the port's name
  BoardRecord* record = nullptr;  // the boards' serial numbers and rows, when the run keeps them
  std::function<std::optional<Message>()> takeMessage;  // the message a download ended with
  const std::atomic<bool>& stop;
  const ReceiptLog* receipts = nullptr;  // once a receipt could not be written, no board is programmed
  NoticeSink& notices;
  // A board ended, or got no serial number: the front keeps it (KeepBoard)
  // and shows it. False when its receipt could not be written.
  std::function<bool(Outcome)> boardEnded;
  // What the line asks of the fixture (FixtureLine.cpp).
  std::string slot;               // the fixture's name in the job; empty: the port's
  Lot* lot = nullptr;             // the order its boards count toward, when the line keeps one
  std::optional<int> alarmAfter;  // failures in a row that stop the fixture; none: never
  // The label scanned from the next board, claimed in the lot; none once the
  // run was stopped. Unset: boards carry no labels.
  std::function<std::optional<std::string>()> awaitLabel;
};

// Boards one after another on one fixture, whoever runs it: it probes for
// each next board, programs it and hands it on, waits for a port that went
// away, and between two boards does as the plan says. It ends once the plan's
// boards are done, the run is stopped, a receipt could not be written or a
// board got no serial number; a number taken for a board that never came is
// then kept as unused. It ends too once the lot is complete (the board just
// programmed taken out first), or when its failures in a row call for the
// fixture to be looked at. Everything it has to say goes to the notices.
class FixtureRun {
 public:
  FixtureRun(Fixture fixture, FixturePlan plan) : fixture_(std::move(fixture)), plan_(plan) {}

  void Serve();

 private:
  void ServeBoards();
  bool Halted();
  void TellStopped();
  bool AwaitGonePort(const Outcome& outcome, int board);
  bool AwaitPort(const std::string& why, const std::string& reason, const std::string& then);
  bool Between(const Outcome& outcome, int board);
  bool PauseAfterFailure();
  bool AwaitRemoval();
  bool Halting() const;
  bool BoardLeft();
  void Tell(NoticeKind kind, std::string text, MessageIcon icon, std::string reason = "");
  // What the line asks (FixtureLine.cpp).
  std::string FixtureName() const;
  bool LotComplete();
  bool EndLot();
  bool AwaitLabel();
  void ReleaseLabel();
  void Count(Outcome& outcome);
  bool Alarmed(const Outcome& outcome);

  Fixture fixture_;
  const FixturePlan plan_;
  std::optional<std::string> label_;       // scanned for the next board
  std::vector<std::string> failedPhases_;  // where each of the failures in a row failed
};

}  // namespace qvr::run
