#pragma once

#include <QThread>
#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/PortFeedback.h"
#include "cli/Screen.h"
#include "cli/ScreenNotices.h"
#include "images/Images.h"
#include "ports/PortInfo.h"
#include "run/FileFacts.h"
#include "run/Lot.h"
#include "run/Outcome.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"

namespace qvr::cli {

// What the downloads of every port share; nothing in it is written while they run.
struct RunSetup {
  const Images& images;
  const run::FileFacts& file;
  Screen& screen;
  const std::atomic<bool>& interrupted;
  std::ostream* trace = nullptr;        // every byte on the wire, with --trace
  bool station = false;                 // --repeat: one board after another
  std::optional<int> boards;            // --count: boards before the station ends
  run::ReceiptLog* receipts = nullptr;  // --log

  // --record: serial numbers and a row for each board.
  const run::RecordSession* record = nullptr;
  // Who runs the line, and with --job its lot and alarm.
  const run::Production& production;
  run::Lot* lot = nullptr;
  const std::vector<std::string>& slots;  // --job: the slot of each port, in their order; else empty
};

// The downloads into the devices on one port, on a thread of their own: the
// port is opened first, so a port that cannot be opened is known before the
// user is asked to reset the device; the download waits for the go. At a
// station the port then waits for each next board and programs it.
class PortRun {
 public:
  PortRun(const RunSetup& setup, std::string port, int slot, std::string label, bool keepPhaseLines);
  ~PortRun();
  PortRun(const PortRun&) = delete;
  PortRun& operator=(const PortRun&) = delete;

  // Starts the thread: it opens the port, counts `opened` down, and programs
  // once `go` says true.
  void Start(std::latch& opened, std::shared_future<bool> go);
  // Only after `opened` was reached.
  bool PortOpen() const { return portOpen_; }
  void Wait();
  const std::string& Port() const { return port_; }
  // Only after Wait().
  const std::vector<run::Outcome>& Outcomes() const { return outcomes_; }

 private:
  void Run(std::latch& opened, const std::shared_future<bool>& go);
  bool OpenPort(Downloader& downloader);
  void AdviseOnLatency(const ComPort& port);
  void Serve(Downloader& downloader);
  std::string Labelled(const std::string& text) const;
  run::BoardTags Tags() const;
  // False when the board's receipt could not be written.
  bool Report(run::Outcome outcome);

  const RunSetup& setup_;
  const std::string port_;
  const std::string slot_;                  // its name in the job; empty without one
  std::optional<PortDescription> adapter_;  // with --log or --record; set on the port's thread
  PortFeedback feedback_;
  ScreenNotices notices_;
  bool portOpen_ = false;
  std::vector<run::Outcome> outcomes_;
  run::BoardRecord* record_ = nullptr;  // with --record; lives on the port's thread
  std::unique_ptr<QThread> thread_;
};

}  // namespace qvr::cli
