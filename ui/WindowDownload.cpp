#include "ui/WindowDownload.h"

namespace qvr {

WindowDownload::WindowDownload(const Images& images, Feedback& feedback) : downloader_(port_, images, feedback) {
  downloader_.SetInterruptFlag(&interrupt_);
  portSide_.moveToThread(&thread_);
  thread_.start();
}

// The port closes and the thread ends after whatever was posted before.
WindowDownload::~WindowDownload() {
  interrupt_ = true;
  QMetaObject::invokeMethod(
      &portSide_,
      [this] {
        port_.Close();
        thread_.quit();
      },
      Qt::QueuedConnection);
  thread_.wait();
}

void WindowDownload::Start(std::function<void(ProgramResult)> ended) {
  running_ = true;
  interrupt_ = false;
  QMetaObject::invokeMethod(
      &portSide_,
      [this, ended = std::move(ended)] {
        const ProgramResult result = downloader_.ProgramDevice();
        QMetaObject::invokeMethod(
            &windowSide_,
            [this, ended, result] {
              running_ = false;
              ended(result);
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

// Waiting on a running download could wait on the window's own thread, which
// shows its messages.
void WindowDownload::SetPort(const std::string& name) {
  portName_ = name;
  QMetaObject::invokeMethod(
      &portSide_, [this, name] { port_.SetPort(name); },
      running_ ? Qt::QueuedConnection : Qt::BlockingQueuedConnection);
}

}  // namespace qvr
