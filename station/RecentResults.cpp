/*
 * Lists finished boards, each as a line of time, slot, verdict word and result text behind an icon
 * in the verdict's colours. Add inserts the newest at the top and trims the list to Kept items.
 */
#include "station/RecentResults.h"

#include <QTime>

#include "station/SignIcon.h"
#include "station/TileText.h"
#include "station/VerdictLook.h"

namespace qvr::station {

namespace {

constexpr int IconPx = 32;

}  // namespace

RecentResults::RecentResults(QWidget* parent) : QListWidget(parent) {
  setAccessibleName("Last ten boards");
  setSelectionMode(QAbstractItemView::NoSelection);
  setWordWrap(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont larger = font();
  larger.setPointSize(12);
  setFont(larger);
}

void RecentResults::Add(const std::string& slotName, const run::Outcome& outcome) {
  const Verdict verdict = VerdictOf(outcome);
  // The time is the clock when Add runs.
  const std::string text = QTime::currentTime().toString("HH:mm:ss").toStdString() + "  " + slotName + "  " +
                           VerdictWord(verdict) + "  " + ResultText(outcome);
  const VerdictLook look = LookOf(verdict);
  const QIcon icon(SignPixmap(look.sign, QColor(look.text), QColor(look.background), IconPx));
  // Inserting at row 0 pushes older items down, so trimming from the end drops the oldest: with
  // Kept at 10, the eleventh Add deletes the item then at row 10.
  insertItem(0, new QListWidgetItem(icon, QString::fromStdString(text)));
  while (count() > Kept) delete takeItem(count() - 1);
}

}  // namespace qvr::station
