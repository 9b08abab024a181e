/*
 * Keeps a lot's count of good boards and its labels for fixtures on several threads, each member
 * taking the one mutex. OpenLot seeds the lot from ReadLotSoFar, which reads the log one JSON
 * object per line and counts the lot's programmed receipts. A scanned label enters the in-progress
 * set through Claim and leaves it through Release or Count; only a pass moves it into the passed
 * set.
 */
#include "run/Lot.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace qvr::run {

Lot::Lot(std::string name, std::optional<int> quantity, LotSoFar soFar)
    : name_(std::move(name)),
      quantity_(quantity),
      passed_(soFar.passed),
      passedLabels_(std::move(soFar.labels)) {}

int Lot::Passed() const {
  const std::lock_guard lock(mutex_);
  return passed_;
}

bool Lot::Complete() const {
  const std::lock_guard lock(mutex_);
  // Without a quantity the lot is never complete. With 250, it completes once passed_ reaches 250
  // and stays complete if more boards pass.
  return quantity_ && passed_ >= *quantity_;
}

LabelClaim Lot::Claim(const std::string& label) {
  const std::lock_guard lock(mutex_);
  if (passedLabels_.contains(label)) return LabelClaim::Passed;
  // The insert fails when another fixture holds the label, so two claims of one label give Free,
  // then InProgress.
  if (!inProgress_.insert(label).second) return LabelClaim::InProgress;
  return LabelClaim::Free;
}

void Lot::Release(const std::string& label) {
  const std::lock_guard lock(mutex_);
  inProgress_.erase(label);
}

void Lot::Count(const Outcome& outcome) {
  const std::lock_guard lock(mutex_);
  const std::string& label = outcome.tags.boardId;
  // The label is freed before the result is checked, so a failed board's label can be claimed
  // again.
  inProgress_.erase(label);
  if (outcome.result != ProgramResult::Programmed) return;
  ++passed_;
  if (!label.empty()) passedLabels_.insert(label);
}

std::optional<LotSoFar> ReadLotSoFar(const std::string& log, const std::string& name, std::string& error) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(log)));
  LotSoFar soFar;
  // A log that does not exist yet means a new lot: none passed, no labels.
  if (!file.exists()) return soFar;
  if (!file.open(QIODevice::ReadOnly)) {
    error = "Cannot read the log " + log + " to count the lot's boards: " + file.errorString().toStdString();
    return std::nullopt;
  }
  const QString lot = QString::fromStdString(name);
  while (!file.atEnd()) {
    // A line that is not a JSON object yields an empty object, whose empty result skips it like
    // any receipt that did not pass.
    const QJsonObject receipt = QJsonDocument::fromJson(file.readLine()).object();
    if (receipt.value("result").toString() != "programmed" || receipt.value("lot").toString() != lot)
      continue;
    ++soFar.passed;
    const QString label = receipt.value("board_id").toString();
    if (!label.isEmpty()) soFar.labels.insert(label.toStdString());
  }
  return soFar;
}

std::unique_ptr<Lot> OpenLot(const Production& production, const std::string& log, std::string& error) {
  if (!production.KeepsLot()) return nullptr;
  auto soFar = ReadLotSoFar(log, production.lot, error);
  if (!soFar) return nullptr;
  return std::make_unique<Lot>(production.lot, production.quantity, std::move(*soFar));
}

std::string LotText(const Lot& lot) {
  const std::string passed = std::to_string(lot.Passed());
  // With 37 passed and a quantity of 250, this gives "37 of 250".
  const std::string count = lot.Quantity() ? passed + " of " + std::to_string(*lot.Quantity()) : passed;
  return "Lot " + lot.Name() + ": " + count + " good boards";
}

std::string RefusedLabelText(const std::string& label, const Lot& lot, LabelClaim claim) {
  if (claim == LabelClaim::InProgress)
    return "Label " + label + " is on a board being programmed now: check this board's label";
  const std::string where = lot.Name().empty() ? "" : " in lot " + lot.Name();
  return "Label " + label + " passed already" + where +
         ": check this board's label; no board is programmed twice";
}

}  // namespace qvr::run
