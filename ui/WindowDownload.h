#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <string>

#include "download/Downloader.h"

namespace qvr {

// The window's one Downloader and the thread its serial port lives on. The
// port's objects belong to the thread that made them, so the port is opened,
// used, renamed and closed on that thread only; between downloads the
// thread's event loop serves the port (a line that hangs up while idle is let
// go of there). The window's thread hands it work and never waits on a device.
class WindowDownload {
 public:
  // `feedback` is called on the port's thread.
  WindowDownload(const Images& images, Feedback& feedback);
  // Stops a download in progress at its next byte, closes the port on its
  // thread and waits for the thread. The feedback must not be waiting on
  // the window's thread by then.
  ~WindowDownload();

  WindowDownload(const WindowDownload&) = delete;
  WindowDownload& operator=(const WindowDownload&) = delete;

  // Starts the "Program" action; `ended` runs on the calling thread with its result.
  void Start(std::function<void(ProgramResult)> ended);
  bool Running() const { return running_; }

  // The download in progress ends at its next byte, as ProgramResult::Interrupted.
  void Interrupt() { interrupt_ = true; }
  bool Interrupting() const { return running_ && interrupt_; }

  // Names the port, which moves an open one. It waits for that unless a
  // download runs, which it follows.
  void SetPort(const std::string& name);
  // The name last given, on the window's thread.
  const std::string& PortName() const { return portName_; }

  // Where the last download got to; to be looked at only while no download
  // runs or while it waits for a message to be dismissed.
  const RunDetail& LastRun() const { return downloader_.LastRun(); }

  // The port, to be looked at only while no download runs.
  const ComPort& Port() const { return port_; }
  ComPort& Port() { return port_; }

 private:
  QThread thread_;
  QObject portSide_;    // lives on thread_: what is posted to it runs there
  QObject windowSide_;  // lives on the window's thread
  std::atomic<bool> interrupt_ = false;
  ComPort port_{WireLine};
  Downloader downloader_;
  bool running_ = false;
  std::string portName_ = port_.Port();
};

}  // namespace qvr
