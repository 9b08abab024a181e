#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "run/Outcome.h"
#include "run/Production.h"

namespace qvr::run {

// What a lot's receipts say of it: its boards passed and the labels they carried.
struct LotSoFar {
  int passed = 0;
  std::set<std::string> labels;
};

// Why a scanned label cannot be given to a board.
enum class LabelClaim {
  Free,        // the board may start with it
  Passed,      // a board of the lot passed with it already
  InProgress,  // a board in another fixture is being programmed with it
};

// A lot at work, shared by every fixture of a run, each on its own thread:
// its good boards toward its quantity, and the labels of its boards, so that
// no label is given twice in one lot.
class Lot {
 public:
  Lot(std::string name, std::optional<int> quantity, LotSoFar soFar);

  const std::string& Name() const { return name_; }
  std::optional<int> Quantity() const { return quantity_; }
  int Passed() const;
  // The quantity is reached: no board is started any more.
  bool Complete() const;
  // Takes `label` for a board about to start, unless it is taken.
  LabelClaim Claim(const std::string& label);
  // A label taken for a board that never came.
  void Release(const std::string& label);
  // A board of the lot ended: a pass counts toward the quantity and keeps
  // its label taken; a board that did not pass frees its label, so that it
  // can be tried again.
  void Count(const Outcome& outcome);

 private:
  const std::string name_;
  const std::optional<int> quantity_;
  mutable std::mutex mutex_;
  int passed_ = 0;
  std::set<std::string> passedLabels_;
  std::set<std::string> inProgress_;
};

// What the receipts in `log` say of the lot `name`: a log not made yet says
// nothing. Nothing, with `error` naming the log and the system's reason,
// when it cannot be read.
std::optional<LotSoFar> ReadLotSoFar(const std::string& log, const std::string& name, std::string& error);

// The lot of `production`, counted on from the receipts in `log`; null when
// the line keeps no lot, or, with `error` set, when the log cannot be read.
std::unique_ptr<Lot> OpenLot(const Production& production, const std::string& log, std::string& error);

// "Lot 2024-117: 37 of 250 good boards"; "Lot 2024-117: 37 good boards"
// without a quantity.
std::string LotText(const Lot& lot);

// Why `label` cannot be given, said so that the operator knows what to do.
std::string RefusedLabelText(const std::string& label, const Lot& lot, LabelClaim claim);

}  // namespace qvr::run
