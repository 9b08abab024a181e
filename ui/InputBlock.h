#pragma once

#include <QObject>

class QWidget;

namespace qvr {

// For its lifetime nothing the user does reaches `window`: clicks, keys,
// wheel and touch aimed at it or its controls are dropped, and so are
// requests to close it. Other windows, such as the message boxes an action
// raises, stay usable. Input still queued at the end is dropped too, so that
// a click made while busy never fires once the action is over.
class InputBlock : public QObject {
 public:
  explicit InputBlock(QWidget& window);
  ~InputBlock() override;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool AimsAtWindow(const QObject* receiver) const;

  QWidget& window_;
};

}  // namespace qvr
