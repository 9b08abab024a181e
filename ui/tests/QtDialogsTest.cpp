// The real dialogs behind the window's seam, answered as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/QtDialogs.h"

namespace qvr::test {
namespace {

// Runs `answer` on the modal dialog once it is up.
void WhenShown(std::function<void(QWidget&)> answer) {
  // Queued before the dialog is opened: a zero-delay timer fires from the event loop that the
  // modal dialog runs, so by then the dialog is the active modal widget.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* dialog = QApplication::activeModalWidget();
    // ASSERT only leaves this lambda, so `answer` is skipped when no dialog is found.
    ASSERT_NE(dialog, nullptr) << "no dialog is up";
    answer(*dialog);
  });
}

class RealDialogs : public testing::Test {
 protected:
  QWidget window;
  // Declared after `window` because members are initialised in declaration order and QtDialogs is
  // given the window.
  QtDialogs dialogs{window};
};

TEST_F(RealDialogs, AMessageShowsItsDetailOnTheNextLine) {
  QString shown;
  WhenShown([&](QWidget& box) {
    // The expectation below shows the detail joined to the text by a newline, with the detail's
    // angle brackets kept as written.
    shown = static_cast<QMessageBox&>(box).text();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  dialogs.ShowMessage({"Cannot open COM port", "COM Error", MessageIcon::Error}, "COM3 (/dev/x<y>): busy");
  EXPECT_EQ(shown, "Cannot open COM port\nCOM3 (/dev/x<y>): busy");
}

TEST_F(RealDialogs, AQuestionIsNoUnlessYesIsChosen) {
  WhenShown([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); });
  EXPECT_FALSE(dialogs.Ask("Stop programming?", "QVR Download")) << "Return takes the default, No";
  // Yes is clicked directly because Return alone gives No.
  WhenShown([](QWidget& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); });
  EXPECT_TRUE(dialogs.Ask("Stop programming?", "QVR Download"));
}

TEST_F(RealDialogs, APortIsPickedOrTypedAndCancelChangesNothing) {
  QStringList items;
  WhenShown([&](QWidget& dialog) {
    auto& input = static_cast<QInputDialog&>(dialog);
    items = input.comboBoxItems();
    EXPECT_EQ(input.textValue(), "/dev/ttyUSB1") << "the current port comes chosen";
    // Spaces on both sides and a port not in the list: ChoosePort returns the typed text trimmed.
    input.setTextValue("  tcp://lab-box:7001 ");
    input.accept();
  });
  EXPECT_EQ(dialogs.ChoosePort("COM_2", {"COM2", "/dev/ttyUSB0"}, "/dev/ttyUSB1"), "tcp://lab-box:7001");
  // The current port, not among the offered ones, is appended after them.
  EXPECT_EQ(items, (QStringList{"COM2", "/dev/ttyUSB0", "/dev/ttyUSB1"}));

  // Rejecting is Cancel, which ChoosePort reports as nullopt.
  WhenShown([](QWidget& dialog) { static_cast<QInputDialog&>(dialog).reject(); });
  EXPECT_EQ(dialogs.ChoosePort("COM_2", {"COM2"}, "COM2"), std::nullopt);
}

}  // namespace
}  // namespace qvr::test
