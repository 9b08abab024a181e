/*
 * Drives the station's main window: it loads a job file into a LoadedJob, builds a Station and one
 * SlotTile per job slot, and turns the Station's signals into tile updates, totals, the header
 * line, the banner and the state label. Each job change tears down the old Station and tiles and
 * builds new ones through ShowJob, carrying port places over in places_. Stopping and closing go
 * through stopping_ and closeWhenStopped_, which StationStopped clears or acts on once the Station
 * reports it has ended. Dialogs open without blocking and delete themselves, their results
 * arriving through accepted signals.
 */
#include "station/StationWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "station/JobDialog.h"
#include "station/JobHeader.h"
#include "station/OperatorPrompt.h"
#include "station/PinDialog.h"
#include "station/RecentResults.h"
#include "station/SlotTile.h"
#include "station/StationSettings.h"
#include "station/TextLabel.h"
#include "station/TileGrid.h"
#include "station/TileText.h"
#include "station/VerdictLook.h"

namespace qvr::station {

namespace {

// Boards per hour drift down while no board ends; they are worked out anew this often.
constexpr int PerHourRefreshMs = 10'000;
constexpr char JobFilter[] = "Station jobs (*.qvrjob)";
// A bench of more slots gives the list of the last boards' room to its tiles.
constexpr std::size_t RecentUpToSlots = 12;

}  // namespace

StationWindow::StationWindow()
    : startButton(new QPushButton("&Start (F5)", this)),
      stopButton(new QPushButton("S&top (F6)", this)),
      openButton(new QPushButton("&Open job…", this)),
      changeButton(new QPushButton("&Change job…", this)),
      banner(TextLabel(12, true, this)),
      state(TextLabel(16, true, this)),
      header_(new JobHeader(this)),
      grid_(new TileGrid(this)),
      recent_(new RecentResults(this)),
      totals_(TextLabel(16, true, this)),
      perHour_(new QTimer(this)) {
  setWindowTitle(StationTitle);
  banner->setWordWrap(true);
  banner->hide();
  state->setMargin(4);
  auto* body = new QHBoxLayout;
  body->addWidget(grid_, 1);
  body->addWidget(recent_);
  auto* footer = new QHBoxLayout;
  footer->addWidget(totals_, 1);
  footer->addWidget(state);
  auto* layout = new QVBoxLayout(this);
  // Every pixel of height goes to the tiles' type.
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(Header());
  layout->addWidget(banner);
  layout->addLayout(body, 1);
  layout->addLayout(footer);
  new QShortcut(Qt::Key_F11, this, this, &StationWindow::ToggleFullScreen);
  // StartStation starts this timer and StationStopped stops it, so counts are redrawn only while
  // running.
  connect(perHour_, &QTimer::timeout, this, &StationWindow::ShowCounts);
  // With no job yet this draws the empty window and "Open a job to begin"; the saved geometry is
  // applied last.
  ShowJob();
  RestoreWindow(*this);
}

StationWindow::~StationWindow() = default;

QLayout* StationWindow::Header() {
  auto* header = new QHBoxLayout;
  header->addWidget(header_, 1);
  header->addLayout(Buttons());
  return header;
}

QLayout* StationWindow::Buttons() {
  // Shortcuts of their own: a button's shortcut would replace its Alt key.
  new QShortcut(Qt::Key_F5, this, startButton, &QPushButton::click);
  new QShortcut(Qt::Key_F6, this, stopButton, &QPushButton::click);
  for (QPushButton* button : {startButton, stopButton}) {
    QFont font = button->font();
    font.setPointSize(16);
    font.setBold(true);
    button->setFont(font);
    button->setMinimumHeight(48);
  }
  connect(startButton, &QPushButton::clicked, this, &StationWindow::AskToStart);
  connect(stopButton, &QPushButton::clicked, this, &StationWindow::StopStation);
  connect(openButton, &QPushButton::clicked, this, &StationWindow::ChooseJob);
  connect(changeButton, &QPushButton::clicked, this, &StationWindow::ChangeJob);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {startButton, stopButton, openButton, changeButton}) buttons->addWidget(button);
  return buttons;
}

bool StationWindow::OpenJob(const std::string& fileName) {
  std::string error;
  // The new file is loaded first, but whether or not it loads, the old job and station are dropped
  // below.
  auto job = LoadJob(fileName, error);
  if (station_) {
    // The ports' places from the station being dropped are merged into places_, so the next
    // Station is built with them.
    for (const auto& [port, place] : station_->Places()) places_[port] = place;
  }
  station_.reset();
  job_ = std::move(job);
  // ShowJob hides the banner, so it must run before Say; the other way round, the load error would
  // vanish at once.
  ShowJob();
  if (!job_) {
    Say(error);
    return false;
  }
  // Only a job that loaded is remembered for the next start.
  RememberJob(fileName);
  return true;
}

void StationWindow::ShowJob() {
  // Each job starts from zero counts and an empty list of recent boards.
  total_ = {};
  recent_->clear();
  if (job_) {
    station_ = std::make_unique<Station>(*job_, places_);
    connect(station_.get(), &Station::SlotChanged, this, &StationWindow::SlotChanged);
    connect(station_.get(), &Station::BoardDone, this, &StationWindow::BoardDone);
    connect(station_.get(), &Station::ReceiptFailed, this, &StationWindow::ReceiptFailed);
    connect(station_.get(), &Station::Told, this, &StationWindow::Told);
    connect(station_.get(), &Station::Stopped, this, &StationWindow::StationStopped);
    setWindowTitle(QString::fromStdString(std::string(StationTitle) + " – " + job_->job.name));
  } else {
    setWindowTitle(StationTitle);
  }
  header_->Show(job_.get());
  banner->hide();
  PlaceTiles();
  ShowRecent();
  ShowCounts();
  ShowLine();
  ShowState();
}

void StationWindow::PlaceTiles() {
  // Old tiles are deleted outright, their connections with them. Each new tile's index is its
  // place in tiles_, the same as its slot's index in the job, which tiles_.at(slot) in the signal
  // handlers depends on.
  for (SlotTile* tile : tiles_) delete tile;
  tiles_.clear();
  // Without a job the grid is emptied and nothing more is built.
  if (!job_) return grid_->Place({}, std::nullopt);
  const TileOptions options{.reject = job_->job.reject, .scan = job_->job.scan};
  for (const JobSlot& slot : job_->job.slots) {
    auto* tile = new SlotTile(slot, grid_, options);
    const int index = static_cast<int>(tiles_.size());
    connect(tile, &SlotTile::LabelScanned, this,
            [this, index](const QString& label) { LabelScanned(index, label); });
    connect(tile, &SlotTile::StartAsked, this, [this, index] {
      if (station_) station_->Resume(index);
      ShowState();
    });
    tile->show();
    tiles_.push_back(tile);
  }
  grid_->Place(tiles_, job_->job.layout);
}

// Shown with no job or up to 12 slots; a 16-slot job hides it and gives its width to the tiles.
void StationWindow::ShowRecent() { recent_->setVisible(!job_ || job_->job.slots.size() <= RecentUpToSlots); }

JobLayout StationWindow::TileShape() const { return grid_->Shape(); }

void StationWindow::AskToStart() {
  if (!station_) return;
  // A running station goes straight on: StartStation then only resumes the slots stopped by their
  // alarm.
  if (station_->Running()) return StartStation();
  // Opened without blocking and deleted on close; StartStation runs only when the prompt is
  // accepted.
  auto* prompt = new OperatorPrompt(this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  // F6 stops what Enter started, the window back in front.
  connect(prompt, &QDialog::accepted, this, [this, prompt] {
    operator_ = prompt->Operator();
    activateWindow();
    StartStation();
  });
  prompt->open();
}

void StationWindow::StartStation() {
  if (!station_) return;
  if (station_->Running()) {
    station_->ResumeAlarmed();
    return ShowState();
  }
  std::string error;
  // On failure the error stays on the banner and the timer stays off; ShowLine still redraws the
  // lot line.
  if (!station_->Start(operator_, error)) {
    ShowLine();
    Say(error);
    return;
  }
  banner->hide();
  // Set by StopStation, cleared here for a fresh run and again by StationStopped.
  stopping_ = false;
  perHour_->start(PerHourRefreshMs);
  ShowLine();
  ShowState();
}

void StationWindow::StopStation() {
  if (!Running()) return;
  // Stop only asks the station to end; the state label shows "Stopping…" until the Stopped signal
  // reaches StationStopped.
  station_->Stop();
  stopping_ = true;
  ShowState();
}

void StationWindow::StopAndClose() {
  // Set first so that StationStopped closes the window once the station has ended; with nothing
  // running the window closes now and closeEvent saves its geometry.
  closeWhenStopped_ = true;
  if (Running()) {
    StopStation();
  } else {
    close();
  }
}

void StationWindow::SlotChanged(int slot, const SlotActivity& activity) {
  // tiles_.at throws for a slot with no tile; job_ is set whenever a Station exists to send this.
  tiles_.at(slot)->ShowActivity(activity);
  // Only jobs that scan labels move the keyboard focus.
  if (job_->job.scan) FocusNextLabel();
  // An alarm re-enables Start through ShowState, since an alarm-stopped slot can be started again
  // while the station runs.
  if (activity.state == SlotState::Alarm) ShowState();
}

// Refused labels stay with their tile, which says why.
void StationWindow::LabelScanned(int slot, const QString& label) {
  if (!station_) return;
  // GiveLabel returns a refusal only when it turns the label down; an accepted label changes
  // nothing here.
  if (const auto refusal = station_->GiveLabel(slot, label.toStdString()))
    tiles_.at(slot)->RefuseLabel(*refusal);
}

// A barcode scanner types where the focus is: into the tile that has waited
// longest for its label, unless the operator chose another.
void StationWindow::FocusNextLabel() {
  // A waiting tile that already has focus keeps it; otherwise the first waiting tile in slot order
  // gets it, and if none waits the focus stays where it is.
  const auto waits = [](const SlotTile* tile) { return tile->State() == SlotState::AwaitingLabel; };
  for (const SlotTile* tile : tiles_) {
    if (waits(tile) && tile->LabelEdit()->hasFocus()) return;
  }
  const auto next = std::find_if(tiles_.begin(), tiles_.end(), waits);
  if (next != tiles_.end()) (*next)->LabelEdit()->setFocus();
}

// The other tiles' boards per hour follow with the next refresh.
void StationWindow::BoardDone(int slot, const run::Outcome& outcome) {
  SlotTile& tile = *tiles_.at(slot);
  tile.ShowBoard(outcome);
  total_.Add(outcome.result);
  recent_->Add(job_->job.slots.at(slot).name, outcome);
  // The same running seconds feed this tile's counts and the total, so both show the same boards
  // per hour.
  const double seconds = station_->RunningSeconds();
  tile.ShowCounts(seconds);
  ShowTotal(seconds);
  ShowLine();
}

void StationWindow::ReceiptFailed(const QString& error) {
  Say(error.toStdString() +
      ". No board is programmed without its receipt: the station stops once the boards "
      "being programmed are done. Free the log's disk or fix its folder, then press Start.");
}

// The record's word goes on the line under the header, naming the slot's
// port, until the record answers again; a tile shows what its slot does.
void StationWindow::Told(const run::Notice& notice) {
  // A notice tied to a port reads as "port: message".
  const std::string text =
      notice.port.empty() ? notice.message.text : notice.port + ": " + notice.message.text;
  switch (notice.kind) {
    // Troubles go on the banner in red; a replayed spool is told in the window's own colour;
    // RecordBack hides the banner whatever it showed.
    case run::NoticeKind::RecordUnreachable:
    case run::NoticeKind::SpoolKept:
    case run::NoticeKind::SpoolUnreadable:
    case run::NoticeKind::WaitingForRecord:
    case run::NoticeKind::ReceiptSpooled:
    case run::NoticeKind::ReceiptLost:
    case run::NoticeKind::ReceiptRejected:
    case run::NoticeKind::RecordReplaced:
      Say(text);
      break;
    case run::NoticeKind::SpoolReplayed:
      Inform(text);
      break;
    case run::NoticeKind::RecordBack:
      banner->hide();
      break;
    case run::NoticeKind::LotComplete:
      Inform(
          run::LotText(*station_->Lot()) +
          ": the lot is complete; no more boards are started. Change the job's lot or quantity for the next "
          "order.");
      break;
    case run::NoticeKind::FixtureAlarm:
      // Only the sound is handled here; the tile's alarm look comes through SlotChanged.
      sound_.Play();
      break;
    // These change nothing in the window.
    case run::NoticeKind::SerialNumber:
    case run::NoticeKind::PortGone:
    case run::NoticeKind::PortBack:
    case run::NoticeKind::AwaitingRemoval:
    case run::NoticeKind::FailedBoardPause:
    case run::NoticeKind::NextBoard:
    case run::NoticeKind::Stopped:
    case run::NoticeKind::StoppedForReceipts:
    case run::NoticeKind::AwaitingLabel:
      break;
  }
}

// A slot that waited for its fixture to be looked at waits no more.
void StationWindow::StationStopped() {
  // With the timer stopped, boards per hour are no longer redrawn until the next start.
  perHour_->stop();
  stopping_ = false;
  for (SlotTile* tile : tiles_) {
    if (tile->State() == SlotState::Alarm) tile->ShowActivity({.state = SlotState::Idle});
  }
  ShowCounts();
  ShowLine();
  ShowState();
  // closeWhenStopped_ is set only by StopAndClose; Running() is false now, so closeEvent accepts
  // and saves the geometry.
  if (closeWhenStopped_) close();
}

void StationWindow::ShowCounts() {
  // With no station every count is drawn at zero running seconds.
  const double seconds = station_ ? station_->RunningSeconds() : 0;
  for (SlotTile* tile : tiles_) tile->ShowCounts(seconds);
  ShowTotal(seconds);
}

void StationWindow::ShowTotal(double runningSeconds) {
  totals_->setText(QString::fromStdString("Total: " + CountsText(total_, runningSeconds)));
}

// The lot's count and, while the station runs, who runs it.
void StationWindow::ShowLine() {
  std::string line;
  // The lot's text shows only when the station has a lot and the job names one; the operator
  // follows, joined by " · ", only while running and when named, e.g. "<lot> · Operator: X".
  if (station_ && station_->Lot() && !job_->job.lot.empty()) line = run::LotText(*station_->Lot());
  if (Running() && !operator_.empty())
    line += (line.empty() ? "" : " · ") + std::string("Operator: ") + operator_;
  header_->ShowLine(line);
}

// Nothing of the job can change while the station runs; a stopped station
// says so in large type, on the look of a stopped tile.
void StationWindow::ShowState() {
  const bool running = Running();
  // While running, Start stays enabled only when a slot was stopped by its alarm, for AskToStart
  // to resume it.
  startButton->setEnabled(job_ && (!running || station_->AlarmStopped()));
  stopButton->setEnabled(running);
  // Opening or changing a job is barred while running, since either would replace the running
  // Station.
  openButton->setEnabled(!running);
  changeButton->setEnabled(!running);
  changeButton->setText(job_ ? "&Change job…" : "&New job…");
  if (!job_ || running) {
    state->setStyleSheet("");
    // Without a job, or while running, the label keeps the window's own look.
    state->setText(!job_ ? "Open a job to begin" : stopping_ ? "Stopping…" : "Running");
    return;
  }
  // A stopped station borrows the idle tile's colours.
  const VerdictLook stopped = StateLook(SlotState::Idle);
  state->setStyleSheet(QString("background: %1; color: %2").arg(stopped.background, stopped.text));
  state->setText("STOPPED · press Start (F5)");
}

void StationWindow::Say(const std::string& problem) {
  // Problems are dark red; Inform clears this style again.
  banner->setStyleSheet("color: #8c1d18");
  banner->setText(QString::fromStdString(problem));
  banner->show();
}

// Good news, in the window's own colour: not to be taken for a fault.
void StationWindow::Inform(const std::string& news) {
  banner->setStyleSheet("");
  banner->setText(QString::fromStdString(news));
  banner->show();
}

// A locked job asks the line engineer's PIN first.
void StationWindow::WithPin(const std::function<void()>& then) {
  // No job, or an unlocked one, runs the action at once.
  if (!job_ || !job_->job.locked) return then();
  auto* dialog = new PinDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The action runs only when the PIN is accepted; `then` is copied into the connection, so it
  // outlives this call.
  connect(dialog, &QDialog::accepted, this, then);
  dialog->open();
}

void StationWindow::ChooseJob() {
  WithPin([this] {
    // Non-blocking and limited to existing files; the chosen name goes through encodeName to
    // file-system bytes before OpenJob.
    auto* dialog = new QFileDialog(this, "Open a job", {}, JobFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { OpenJob(QFile::encodeName(file).toStdString()); });
    dialog->open();
  });
}

void StationWindow::ChangeJob() {
  // An existing job is edited behind the PIN; without one a new file name is asked first,
  // blocking, and Cancel gives an empty name and ends here.
  if (job_) return WithPin([this] { EditJob(job_->job, job_->file); });
  QString file = QFileDialog::getSaveFileName(this, "New job", {}, JobFilter);
  if (file.isEmpty()) return;
  // The job suffix is added when the name was typed without it.
  if (!file.endsWith(JobFileSuffix)) file += JobFileSuffix;
  EditJob({}, QFile::encodeName(file).toStdString());
}

// Window-modal, without an event loop of its own.
void StationWindow::EditJob(const Job& job, const std::string& fileName) {
  auto* dialog = new JobDialog(job, fileName, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // fileName is captured by copy, since the dialog outlives this call; on accept OpenJob loads the
  // file again and rebuilds the station and tiles.
  connect(dialog, &QDialog::accepted, this, [this, fileName] { OpenJob(fileName); });
  dialog->open();
}

// Maximised or not, as it was before.
void StationWindow::ToggleFullScreen() { setWindowState(windowState() ^ Qt::WindowFullScreen); }

void StationWindow::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // A running station is never closed at once: the close is ignored and the user asked.
    event->ignore();
    ConfirmClose();
    return;
  }
  // The geometry is saved only on a close that goes through.
  SaveWindow(*this);
  event->accept();
}

// The list of the last boards takes a share of the width it can spare.
void StationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // 22% of the width, kept between 220 and 380 pixels: 1280 wide gives 281, 800 gives 220, 2000
  // gives 380.
  recent_->setFixedWidth(std::clamp(width() * 22 / 100, 220, 380));
}

// Boards being programmed when the station stops are marked interrupted.
void StationWindow::ConfirmClose() {
  auto* box = new QMessageBox(QMessageBox::Question, StationTitle,
                              "Stop every slot and close? Boards being programmed now are interrupted.",
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Yes leads to StopAndClose; No closes the box and the station runs on.
  connect(box, &QMessageBox::accepted, this, &StationWindow::StopAndClose);
  box->open();
}

}  // namespace qvr::station
