#pragma once

#include <QListWidget>
#include <string>

#include "run/Outcome.h"

namespace qvr::station {

// The last ten boards of the whole station, the newest on top: when, which
// slot, the verdict as a word and an icon, and what it came to.
class RecentResults : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int Kept = 10;

  explicit RecentResults(QWidget* parent);

  void Add(const std::string& slotName, const run::Outcome& outcome);
};

}  // namespace qvr::station
