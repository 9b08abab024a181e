#include "station/SlotTile.h"

#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "station/TextLabel.h"
#include "station/TileText.h"
#include "station/VerdictLook.h"

namespace qvr::station {

namespace {

constexpr int IconSize = 48;
constexpr int MinimumWidth = 280;
constexpr int MinimumHeight = 290;

// Wraps its words unless told otherwise.
QLabel* Label(int points, bool bold, QWidget* parent) {
  QLabel* label = TextLabel(points, bold, parent);
  label->setWordWrap(true);
  return label;
}

void SetText(QLabel& label, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (label.text() != shown) label.setText(shown);
}

}  // namespace

SlotTile::SlotTile(const JobSlot& slot, QWidget* parent)
    : QFrame(parent),
      slot_(slot),
      state_(TextLabel(14, false, this)),
      note_(Label(10, false, this)),
      progress_(new QProgressBar(this)),
      icon_(new QLabel(this)),
      verdict_(Label(30, true, this)),
      result_(Label(12, false, this)),
      detail_(Label(10, false, this)),
      countsLabel_(TextLabel(12, false, this)) {
  setFrameShape(QFrame::Box);
  setLineWidth(2);
  setFocusPolicy(Qt::TabFocus);
  setAutoFillBackground(true);
  // Word-wrapped labels ask too little of a scroll area: the tile keeps room for a failure's helping line.
  setMinimumSize(MinimumWidth, MinimumHeight);
  KeepSizeWhileProgramming();
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  layout->addLayout(TitleRow());
  for (QWidget* widget :
       {static_cast<QWidget*>(state_), static_cast<QWidget*>(note_), static_cast<QWidget*>(progress_)})
    layout->addWidget(widget);
  layout->addLayout(VerdictRow());
  for (QLabel* label : {result_, detail_, countsLabel_}) layout->addWidget(label);
  layout->addStretch();
  ShowActivity({});
  ShowVerdict();
  ShowCounts(0);
}

// What changes while a board is programmed changes no tile's size: no layout
// is worked out anew, only the state and the bar are drawn again.
void SlotTile::KeepSizeWhileProgramming() {
  state_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(8);
  QSizePolicy keepsItsPlace = progress_->sizePolicy();
  keepsItsPlace.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepsItsPlace);
}

// The slot's name in large type, its port to the right.
QLayout* SlotTile::TitleRow() {
  QLabel* name = TextLabel(20, true, this);
  name->setText(QString::fromStdString(slot_.name));
  QLabel* port = TextLabel(11, false, this);
  port->setText(QString::fromStdString(slot_.port));
  port->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout;
  row->addWidget(name);
  row->addWidget(port, 1);
  return row;
}

QLayout* SlotTile::VerdictRow() {
  icon_->setFixedSize(IconSize, IconSize);
  auto* row = new QHBoxLayout;
  row->addWidget(icon_);
  row->addWidget(verdict_, 1);
  return row;
}

void SlotTile::ShowActivity(const SlotActivity& activity) {
  const bool stateChanged = activity.state != activity_.state;
  activity_ = activity;
  SetText(*state_, StateText(activity));
  SetText(*note_, StateNote(activity));
  note_->setVisible(activity.state == SlotState::PortGone);
  progress_->setVisible(activity.state == SlotState::Programming && activity.percent >= 0);
  progress_->setValue(std::max(activity.percent, 0));
  if (!stateChanged) return;
  ShowVerdict();
  UpdateSpoken();
}

void SlotTile::ShowBoard(const run::Outcome& outcome) {
  last_ = outcome;
  counts_.Add(outcome.result);
  ShowVerdict();
}

void SlotTile::ShowCounts(double runningSeconds) {
  SetText(*countsLabel_, CountsText(counts_, runningSeconds));
  UpdateSpoken();
}

QString SlotTile::Spoken() const { return accessibleName(); }

// The last board's verdict is not shown while the next is programmed: a
// PASS over a board in progress could have it taken out too soon. Nor while
// the slot waits for the record: the board it names has been taken out.
void SlotTile::ShowVerdict() {
  if (activity_.state == SlotState::WaitingForRecord)
    return ShowSign(WaitingForRecordLook(), WaitingForRecordWord, WaitingForRecordText, "");
  if (!last_ || activity_.state == SlotState::Programming) {
    QPalette colours;  // the application's, with none of a verdict's colours
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);
    icon_->clear();
    verdict_->clear();
    result_->setText(last_ ? "" : "No board yet");
    detail_->clear();
    return;
  }
  const Verdict verdict = VerdictOf(*last_);
  ShowSign(LookOf(verdict), VerdictWord(verdict), ResultText(*last_),
           verdict == Verdict::Pass ? "" : last_->detail);
}

void SlotTile::ShowSign(const VerdictLook& look, const std::string& word, const std::string& result,
                        const std::string& detail) {
  QPalette colours;
  colours.setColor(QPalette::Window, QColor(look.background));
  colours.setColor(QPalette::WindowText, QColor(look.text));
  setPalette(colours);
  icon_->setPixmap(style()->standardIcon(look.icon).pixmap(IconSize, IconSize));
  SetText(*verdict_, word);
  SetText(*result_, result);
  SetText(*detail_, detail);
}

void SlotTile::UpdateSpoken() {
  setAccessibleName(QString::fromStdString(SpokenTile(slot_.name, slot_.port, activity_, last_, counts_)));
}

}  // namespace qvr::station
