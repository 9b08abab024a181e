#include "station/StationWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <cmath>

#include "station/JobDialog.h"
#include "station/JobHeader.h"
#include "station/RecentResults.h"
#include "station/SlotTile.h"
#include "station/StationSettings.h"
#include "station/TextLabel.h"
#include "station/TileText.h"

namespace qvr::station {

namespace {

// Boards per hour drift down while no board ends; they are worked out anew this often.
constexpr int PerHourRefreshMs = 10'000;
constexpr char JobFilter[] = "Station jobs (*.qvrjob)";

}  // namespace

StationWindow::StationWindow()
    : startButton(new QPushButton("&Start (F5)", this)),
      stopButton(new QPushButton("S&top (F6)", this)),
      openButton(new QPushButton("&Open job…", this)),
      changeButton(new QPushButton("&Change job…", this)),
      banner(TextLabel(12, true, this)),
      header_(new JobHeader(this)),
      tileArea_(new QWidget(this)),
      tileGrid_(new QGridLayout(tileArea_)),
      recent_(new RecentResults(this)),
      totals_(TextLabel(16, true, this)),
      state_(TextLabel(16, false, this)),
      perHour_(new QTimer(this)) {
  setWindowTitle(StationTitle);
  banner->setWordWrap(true);
  banner->hide();
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(tileArea_);
  scroll->setWidgetResizable(true);
  recent_->setMinimumWidth(380);
  auto* body = new QHBoxLayout;
  body->addWidget(scroll, 1);
  body->addWidget(recent_);
  auto* footer = new QHBoxLayout;
  footer->addWidget(totals_, 1);
  footer->addWidget(state_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Header());
  layout->addWidget(banner);
  layout->addLayout(body, 1);
  layout->addLayout(footer);
  connect(perHour_, &QTimer::timeout, this, &StationWindow::ShowCounts);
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
  connect(startButton, &QPushButton::clicked, this, &StationWindow::StartStation);
  connect(stopButton, &QPushButton::clicked, this, &StationWindow::StopStation);
  connect(openButton, &QPushButton::clicked, this, &StationWindow::ChooseJob);
  connect(changeButton, &QPushButton::clicked, this, &StationWindow::ChangeJob);
  auto* buttons = new QGridLayout;
  buttons->addWidget(startButton, 0, 0);
  buttons->addWidget(stopButton, 0, 1);
  buttons->addWidget(openButton, 1, 0);
  buttons->addWidget(changeButton, 1, 1);
  return buttons;
}

bool StationWindow::OpenJob(const std::string& fileName) {
  std::string error;
  auto job = LoadJob(fileName, error);
  if (station_) {
    for (const auto& [port, place] : station_->Places()) places_[port] = place;
  }
  station_.reset();
  job_ = std::move(job);
  ShowJob();
  if (!job_) {
    Say(error);
    return false;
  }
  RememberJob(fileName);
  return true;
}

void StationWindow::ShowJob() {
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
  ShowCounts();
  ShowState(job_ ? "Stopped" : "Open a job to begin");
}

// As square as the slots allow: four in two rows of two, sixteen in four of four.
void StationWindow::PlaceTiles() {
  for (SlotTile* tile : tiles_) delete tile;
  tiles_.clear();
  if (!job_) return;
  const auto& slots = job_->job.slots;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(slots.size()))));
  for (const JobSlot& slot : slots) {
    auto* tile = new SlotTile(slot, tileArea_);
    const int index = static_cast<int>(tiles_.size());
    tileGrid_->addWidget(tile, index / columns, index % columns);
    tiles_.push_back(tile);
  }
}

void StationWindow::StartStation() {
  if (!station_ || station_->Running()) return;
  std::string error;
  if (!station_->Start(error)) {
    Say(error);
    return;
  }
  banner->hide();
  perHour_->start(PerHourRefreshMs);
  ShowState("Running");
}

void StationWindow::StopStation() {
  if (!Running()) return;
  station_->Stop();
  ShowState("Stopping…");
}

void StationWindow::StopAndClose() {
  closeWhenStopped_ = true;
  if (Running()) {
    StopStation();
  } else {
    close();
  }
}

void StationWindow::SlotChanged(int slot, const SlotActivity& activity) {
  tiles_.at(slot)->ShowActivity(activity);
}

// The other tiles' boards per hour follow with the next refresh.
void StationWindow::BoardDone(int slot, const run::Outcome& outcome) {
  SlotTile& tile = *tiles_.at(slot);
  tile.ShowBoard(outcome);
  total_.Add(outcome.result);
  recent_->Add(job_->job.slots.at(slot).name, outcome);
  const double seconds = station_->RunningSeconds();
  tile.ShowCounts(seconds);
  ShowTotal(seconds);
}

void StationWindow::ReceiptFailed(const QString& error) {
  Say(error.toStdString() +
      ". No board is programmed without its receipt: the station stops once the boards "
      "being programmed are done. Free the log's disk or fix its folder, then press Start.");
}

// The record's word goes on the line under the header, naming the slot's
// port, until the record answers again; a tile shows what its slot does.
void StationWindow::Told(const run::Notice& notice) {
  const std::string text =
      notice.port.empty() ? notice.message.text : notice.port + ": " + notice.message.text;
  switch (notice.kind) {
    case run::NoticeKind::RecordUnreachable:
    case run::NoticeKind::SpoolKept:
    case run::NoticeKind::SpoolUnreadable:
    case run::NoticeKind::WaitingForRecord:
    case run::NoticeKind::ReceiptSpooled:
    case run::NoticeKind::ReceiptLost:
      Say(text);
      break;
    case run::NoticeKind::SpoolReplayed:
      Inform(text);
      break;
    case run::NoticeKind::RecordBack:
      banner->hide();
      break;
    case run::NoticeKind::SerialNumber:
    case run::NoticeKind::PortGone:
    case run::NoticeKind::PortBack:
    case run::NoticeKind::AwaitingRemoval:
    case run::NoticeKind::FailedBoardPause:
    case run::NoticeKind::NextBoard:
    case run::NoticeKind::Stopped:
    case run::NoticeKind::StoppedForReceipts:
    case run::NoticeKind::AwaitingLabel:
    case run::NoticeKind::LotComplete:
    case run::NoticeKind::FixtureAlarm:
      break;
  }
}

void StationWindow::StationStopped() {
  perHour_->stop();
  ShowCounts();
  ShowState("Stopped");
  if (closeWhenStopped_) close();
}

void StationWindow::ShowCounts() {
  const double seconds = station_ ? station_->RunningSeconds() : 0;
  for (SlotTile* tile : tiles_) tile->ShowCounts(seconds);
  ShowTotal(seconds);
}

void StationWindow::ShowTotal(double runningSeconds) {
  totals_->setText(QString::fromStdString("Total: " + CountsText(total_, runningSeconds)));
}

// Nothing of the job can change while the station runs.
void StationWindow::ShowState(const QString& state) {
  state_->setText(state);
  const bool running = Running();
  startButton->setEnabled(job_ && !running);
  stopButton->setEnabled(running);
  openButton->setEnabled(!running);
  changeButton->setEnabled(!running);
  changeButton->setText(job_ ? "&Change job…" : "&New job…");
}

void StationWindow::Say(const std::string& problem) {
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

void StationWindow::ChooseJob() {
  const QString file = QFileDialog::getOpenFileName(this, "Open a job", {}, JobFilter);
  if (!file.isEmpty()) OpenJob(QFile::encodeName(file).toStdString());
}

void StationWindow::ChangeJob() {
  if (job_) return EditJob(job_->job, job_->file);
  QString file = QFileDialog::getSaveFileName(this, "New job", {}, JobFilter);
  if (file.isEmpty()) return;
  if (!file.endsWith(JobFileSuffix)) file += JobFileSuffix;
  EditJob({}, QFile::encodeName(file).toStdString());
}

// Window-modal, without an event loop of its own.
void StationWindow::EditJob(const Job& job, const std::string& fileName) {
  auto* dialog = new JobDialog(job, fileName, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, fileName] { OpenJob(fileName); });
  dialog->open();
}

void StationWindow::closeEvent(QCloseEvent* event) {
  if (Running()) {
    event->ignore();
    ConfirmClose();
    return;
  }
  SaveWindow(*this);
  event->accept();
}

// Boards being programmed when the station stops are marked interrupted.
void StationWindow::ConfirmClose() {
  auto* box = new QMessageBox(QMessageBox::Question, StationTitle,
                              "Stop every slot and close? Boards being programmed now are interrupted.",
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::accepted, this, &StationWindow::StopAndClose);
  box->open();
}

}  // namespace qvr::station
