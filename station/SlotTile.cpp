#include "station/SlotTile.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include "run/FailureDetail.h"
#include "station/SignIcon.h"
#include "station/TileText.h"

namespace qvr::station {

namespace {

// Where a tile's small type may go when a long helping line needs the room.
constexpr int SmallestSmallPx = 9;
// A programming phase's text at its longest.
constexpr char LongestProgress[] = " 100 % · 99 s left";
constexpr char LongestWait[] = " · 99 s";

QLabel* Label(QWidget* parent, bool wraps) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wraps);
  return label;
}

void SetText(QLabel& label, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (label.text() != shown) label.setText(shown);
}

void SetPx(QWidget& widget, int px, bool bold) {
  if (widget.font().pixelSize() != px || widget.font().bold() != bold)
    widget.setFont(Sized(widget.font(), px, bold));
}

int LineOf(const QWidget& widget) {
  return static_cast<int>(std::ceil(QFontMetricsF(widget.font()).lineSpacing()));
}

// `text` cut after its last word that leaves room for "…" in `size`.
QString Shortened(const QFont& font, const QSizeF& size, const QString& text) {
  QStringList words = text.split(' ', Qt::SkipEmptyParts);
  while (!words.isEmpty() && !Fits(font, size, words.join(' ') + "…")) words.removeLast();
  return words.isEmpty() ? QString() : words.join(' ') + "…";
}

// Every instruction the tile may show, each phase at its longest.
QStringList Instructions(const JobSlot& slot, const TileOptions& options) {
  QStringList texts;
  for (const SlotState state : {SlotState::Idle, SlotState::WaitingForRecord, SlotState::WaitingForBoard,
                                SlotState::AwaitingRemoval, SlotState::PortGone, SlotState::AwaitingLabel})
    texts << QString::fromStdString(StateText({.state = state}));
  texts << QString::fromStdString(RejectText(options.reject)) << QString::fromStdString(AlarmText(slot.name));
  for (const Phase phase : {Phase::Sync, Phase::Kernel, Phase::Erase, Phase::Records, Phase::EndRecord})
    texts << QString::fromStdString(run::PhaseTitle(phase) + LongestProgress)
          << QString::fromStdString(run::PhaseTitle(phase) + LongestWait);
  return texts;
}

}  // namespace

SlotTile::SlotTile(const JobSlot& slot, QWidget* parent, TileOptions options)
    : QFrame(parent),
      slot_(slot),
      options_(std::move(options)),
      name_(Label(this, false)),
      port_(Label(this, false)),
      sign_(new SignIcon(this)),
      word_(Label(this, false)),
      result_(Label(this, true)),
      instruction_(Label(this, true)),
      progress_(new QProgressBar(this)),
      label_(new QLineEdit(this)),
      note_(Label(this, true)),
      detail_(Label(this, true)),
      start_(new QPushButton("Start again", this)),
      countsLabel_(Label(this, false)) {
  setFrameShape(QFrame::Box);
  setLineWidth(2);
  setFocusPolicy(Qt::TabFocus);
  setAutoFillBackground(true);
  setMinimumSize(120, 100);
  name_->setText(QString::fromStdString(slot.name));
  port_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  port_->setToolTip(QString::fromStdString(slot.port));
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  label_->setPlaceholderText("Scan the label");
  label_->setAccessibleName(QString::fromStdString("Label of the board in " + slot.name));
  start_->setAccessibleName(QString::fromStdString("Start slot " + slot.name + " again"));
  connect(label_, &QLineEdit::returnPressed, this, [this] {
    const QString scanned = label_->text().trimmed();
    label_->clear();
    if (!scanned.isEmpty()) Q_EMIT LabelScanned(scanned);
  });
  connect(start_, &QPushButton::clicked, this, &SlotTile::StartAsked);
  QStringList words;
  for (const std::string& word : EveryWord()) words << QString::fromStdString(word);
  sizing_ = {.name = name_->text(),
             .words = words,
             .instructions = Instructions(slot, options_),
             .scan = options_.scan};
  Show();
  ShowCounts(0);
}

void SlotTile::ShowActivity(const SlotActivity& activity) {
  const bool stateChanged = activity.state != activity_.state;
  activity_ = activity;
  // The board in the fixture may have been swapped meanwhile.
  const bool mayHaveChanged = activity.state == SlotState::Idle || activity.state == SlotState::PortGone ||
                              activity.state == SlotState::Alarm;
  if (last_ && mayHaveChanged) previous_ = true;
  if (stateChanged) {
    refusal_.clear();
    return Show();
  }
  // A phase, its progress, or why the port is gone: the tile keeps its size and its type.
  SetText(*instruction_, Instruction());
  FitInstruction();
  progress_->setVisible(activity.state == SlotState::Programming && activity.percent >= 0);
  progress_->setValue(std::max(activity.percent, 0));
  SetText(*note_, StateNote(activity_));
}

void SlotTile::ShowBoard(const run::Outcome& outcome) {
  last_ = outcome;
  previous_ = false;
  counts_.Add(outcome.result);
  Show();
}

void SlotTile::ShowCounts(double runningSeconds) {
  SetText(*countsLabel_, CountsText(counts_, runningSeconds));
  if (!fittedFor_.isEmpty()) Arrange();
  UpdateSpoken();
}

void SlotTile::RefuseLabel(const std::string& why) {
  refusal_ = why;
  Show();
}

Sign SlotTile::ShownSign() const { return sign_->Shown(); }

QString SlotTile::Spoken() const { return accessibleName(); }

void SlotTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Arrange();
}

// Not while the next board is programmed: a PASS over a board in progress
// could have it taken out too soon. Nor once the board may have been
// swapped, nor while the slot waits for the record or a label.
bool SlotTile::ShowsVerdict() const {
  return last_ && !previous_ &&
         (activity_.state == SlotState::AwaitingRemoval || activity_.state == SlotState::WaitingForBoard);
}

void SlotTile::Show() {
  std::string result;
  std::string detail;
  if (ShowsVerdict()) {
    const Verdict verdict = VerdictOf(*last_);
    ShowLook(LookOf(verdict), VerdictWord(verdict));
    result = ResultText(*last_);
    if (verdict != Verdict::Pass) detail = last_->detail;
  } else if (activity_.state == SlotState::WaitingForRecord) {
    ShowLook(WaitingForRecordLook(), WaitingForRecordWord);
    result = WaitingForRecordText;
  } else {
    ShowLook(StateLook(activity_.state), StateWord(activity_.state));
    // An alarm's button takes the result's line: why the fixture stopped matters more.
    if (!last_ && activity_.state != SlotState::Alarm) {
      result = "No board yet";
    } else if (activity_.state != SlotState::Programming && activity_.state != SlotState::Alarm) {
      result = PreviousText(*last_);
    }
  }
  SetText(*result_, result);
  SetText(*detail_, detail);
  detail_->setToolTip(QString::fromStdString(detail));
  SetText(*instruction_, Instruction());
  SetText(*note_, refusal_.empty() ? StateNote(activity_) : refusal_);
  progress_->setVisible(activity_.state == SlotState::Programming && activity_.percent >= 0);
  progress_->setValue(std::max(activity_.percent, 0));
  label_->setVisible(options_.scan && activity_.state == SlotState::AwaitingLabel);
  start_->setVisible(activity_.state == SlotState::Alarm);
  Arrange();
  UpdateSpoken();
}

void SlotTile::ShowLook(const VerdictLook& look, const std::string& word) {
  if (palette().color(QPalette::Window) != QColor(look.background) ||
      palette().color(QPalette::WindowText) != QColor(look.text)) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(look.background));
    colours.setColor(QPalette::WindowText, QColor(look.text));
    setPalette(colours);
  }
  sign_->Show(look.sign, QColor(look.text));
  SetText(*word_, word);
}

std::string SlotTile::Instruction() const {
  if (activity_.state == SlotState::Alarm) return AlarmText(slot_.name);
  if (activity_.state == SlotState::AwaitingRemoval && ShowsVerdict() && VerdictOf(*last_) == Verdict::Fail)
    return RejectText(options_.reject);
  return StateText(activity_);
}

// Top to bottom: the title, the word beside its sign, the instruction, the
// bar, the label's line, then in small type the result, a note and the
// helping line, and the counts at the foot.
void SlotTile::Arrange() {
  const int pad = std::max(4, type_.gapPx);
  const QRect area = contentsRect().adjusted(pad, pad, -pad, -pad);
  if (area.width() <= 0 || area.height() <= 0) return;
  if (area.size() != fittedFor_) FitType(area.size());
  const int gap = type_.gapPx;
  int top = PlaceTitle(area) + gap;
  const int wordLine = LineOf(*word_);
  const int side = wordLine * 85 / 100;
  sign_->setGeometry(area.left(), top + (wordLine - side) / 2, side, side);
  word_->setGeometry(area.left() + side + gap, top, area.width() - side - gap, wordLine);
  top += wordLine + gap;
  instruction_->setGeometry(area.left(), top, area.width(), type_.instructionLines * LineOf(*instruction_));
  FitInstruction();
  top += instruction_->height() + gap;
  progress_->setGeometry(area.left(), top, area.width(), type_.barPx);
  top += type_.barPx + gap;
  if (options_.scan) {
    label_->setGeometry(area.left(), top, area.width(), LineOf(*label_) + 8);
    top += label_->height() + gap;
  }
  SetPx(*countsLabel_,
        FittingPx(font(), false, {double(area.width()), double(LineOf(*countsLabel_))}, countsLabel_->text(),
                  type_.smallPx, SmallestSmallPx),
        false);
  const int countsTop = area.bottom() + 1 - LineOf(*countsLabel_);
  countsLabel_->setGeometry(area.left(), countsTop, area.width(), LineOf(*countsLabel_));
  QRect middle(area.left(), top, area.width(), countsTop - gap - top);
  if (start_->isVisibleTo(this)) {
    const int button = LineOf(*start_) + 10;
    start_->setGeometry(area.left(), middle.bottom() + 1 - button,
                        std::min(area.width(), start_->sizeHint().width()), button);
    middle.setBottom(middle.bottom() - button - gap);
  }
  for (QLabel* label : {result_, note_, detail_}) top = PlaceSmall(*label, middle, top);
}

// The type of a tile of this size, worked out once for it.
void SlotTile::FitType(const QSize& area) {
  fittedFor_ = area;
  type_ = FitTile(area, sizing_, font());
  SetPx(*name_, type_.namePx, true);
  SetPx(*word_, type_.wordPx, true);
  SetPx(*instruction_, type_.instructionPx, false);
  for (QWidget* small :
       std::initializer_list<QWidget*>{port_, result_, note_, detail_, countsLabel_, label_, start_})
    SetPx(*small, type_.smallPx, false);
}

// The name on the left; the port, in small type, in what room is left,
// shortened in its middle when it needs more (its tool tip has it whole).
int SlotTile::PlaceTitle(const QRect& area) {
  const int line = LineOf(*name_);
  const int nameWidth =
      static_cast<int>(std::ceil(QFontMetricsF(name_->font()).horizontalAdvance(name_->text()))) + 2;
  name_->setGeometry(area.left(), area.top(), std::min(nameWidth, area.width()), line);
  const int portWidth = area.width() - nameWidth - type_.gapPx;
  port_->setVisible(portWidth > 0);
  if (portWidth > 0) {
    port_->setText(QFontMetricsF(port_->font())
                       .elidedText(QString::fromStdString(slot_.port), Qt::ElideMiddle, portWidth));
    port_->setGeometry(area.right() + 1 - portWidth, area.top(), portWidth, line);
  }
  return area.top() + line;
}

// A small label under `top`, in the room `within` leaves it: smaller type,
// then its last words left out, when its text needs more.
int SlotTile::PlaceSmall(QLabel& label, const QRect& within, int top) {
  const QString text = label.text();
  const int room = within.bottom() + 1 - top;
  if (text.isEmpty() || room <= 0) {
    label.setGeometry(within.left(), top, within.width(), 0);
    return top;
  }
  const QSizeF size(within.width(), room);
  const int px = FittingPx(font(), false, size, text, type_.smallPx, SmallestSmallPx);
  SetPx(label, px, false);
  if (!Fits(label.font(), size, text)) label.setText(Shortened(label.font(), size, text));
  const int height = LinesFor(label.font(), within.width(), label.text()) * LineOf(label);
  label.setGeometry(within.left(), top, within.width(), std::min(height, room));
  return top + label.height() + type_.gapPx / 2;
}

// An instruction longer than any the tile was sized for (a phase that takes
// minutes) takes smaller type rather than lose a word.
void SlotTile::FitInstruction() {
  const int px = FittingPx(font(), false, instruction_->size(), instruction_->text(), type_.instructionPx,
                           SmallestSmallPx);
  SetPx(*instruction_, px, false);
}

void SlotTile::UpdateSpoken() {
  const std::string note = refusal_.empty() ? StateNote(activity_) : refusal_;
  setAccessibleName(QString::fromStdString(SpokenTile({.name = slot_.name,
                                                       .port = slot_.port,
                                                       .instruction = Instruction(),
                                                       .note = note,
                                                       .last = last_,
                                                       .previous = previous_,
                                                       .counts = counts_})));
}

}  // namespace qvr::station
