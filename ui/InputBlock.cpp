#include "ui/InputBlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace qvr {

namespace {

bool IsUserAction(const QEvent& event) {
  switch (event.type()) {
    // These only move the highlight under the pointer; dropping them would
    // leave a button lit after the action.
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
      return false;
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Close:
      return true;
    default:
      return event.isInputEvent();
  }
}

}  // namespace

InputBlock::InputBlock(QWidget& window) : window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
  // Input that waited in the queue while the window was busy meets the filter
  // now, rather than acting once the filter is gone.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* receiver, QEvent* event) {
  if (!IsUserAction(*event) || !AimsAtWindow(receiver)) return false;
  // An ignored close request keeps the window open.
  event->ignore();
  return true;
}

bool InputBlock::AimsAtWindow(const QObject* receiver) const {
  if (receiver == window_.windowHandle()) return true;
  const auto* widget = qobject_cast<const QWidget*>(receiver);
  return widget && widget->window() == &window_;
}

}  // namespace qvr
