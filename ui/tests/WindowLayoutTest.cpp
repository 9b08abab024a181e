// The window as the user first sees it: its frame, its controls and where they stand.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "images/Image.h"
#include "images/LoadMessages.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

using WindowLayout = WindowTest;

// Size, minimum and maximum all equal 265 by 151, so the frame cannot be resized; the customized
// frame keeps a close button but neither a minimize nor a maximize button.
TEST_F(WindowLayout, FrameHasItsCaptionSizePlaceAndOnlyACloseBox) {
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(form->windowTitle(), "QVR Download v 2.00");
  EXPECT_EQ(form->size(), QSize(265, 151));
  EXPECT_EQ(form->minimumSize(), QSize(265, 151));
  EXPECT_EQ(form->maximumSize(), QSize(265, 151));
  EXPECT_EQ(form->pos(), QPoint(458, 285));

  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  // The family check accepts either the named family or the platform's general font, so it still
  // holds where that family is not installed.
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_EQ(form->font().pointSize(), 8);
  const QString family = form->font().family();
  EXPECT_TRUE(family == "MS Sans Serif" ||
              family == QFontDatabase::systemFont(QFontDatabase::GeneralFont).family())
      << family.toStdString();
}

// parent is the objectName of the parent widget, geometry is relative to that parent, and a null
// caption leaves the text unchecked, as for the bar and the group box.
struct Control {
  const char* name;
  const char* kind;
  const char* parent;
  QRect geometry;
  const char* caption;
};

TEST_F(WindowLayout, ControlsStandWhereTheyBelongWithTheirCaptions) {
  const Control controls[] = {
      {"Button1", "QPushButton", "Form1", {8, 24, 75, 25}, "Load file"},
      {"Button4", "QPushButton", "Form1", {96, 24, 75, 25}, "Help"},
      {"Button2", "QPushButton", "Form1", {8, 72, 75, 25}, "Program"},
      {"Button3", "QPushButton", "Form1", {96, 72, 75, 25}, "Close"},
      {"ProgressBar1", "QProgressBar", "Form1", {8, 120, 161, 16}, nullptr},
      {"Comport", "QGroupBox", "Form1", {184, 16, 73, 121}, nullptr},
      {"COM_1", "QRadioButton", "Comport", {8, 16, 57, 17}, "COM_1"},
      {"COM_2", "QRadioButton", "Comport", {8, 40, 57, 17}, "COM_2"},
      {"COM_3", "QRadioButton", "Comport", {8, 64, 57, 17}, "COM_3"},
      {"COM_4", "QRadioButton", "Comport", {8, 88, 57, 17}, "COM_4"},
  };
  // ASSERT_NE ends the test at a missing control, because every later check dereferences it.
  // isVisible is true only when the control and all its ancestors are shown, so the form must be
  // on screen.
  for (const Control& expected : controls) {
    SCOPED_TRACE(expected.name);
    const auto* control = form->findChild<QWidget*>(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), expected.kind);
    EXPECT_EQ(control->parentWidget()->objectName(), expected.parent);
    EXPECT_EQ(control->geometry(), expected.geometry);
    EXPECT_TRUE(control->isVisible());
    if (expected.caption) {
      EXPECT_EQ(qobject_cast<const QAbstractButton*>(control)->text(), expected.caption);
    }
  }
  // The group box has no title, so the radio buttons inside it carry the only labels.
  EXPECT_EQ(form->Comport->title(), "");
}

TEST_F(WindowLayout, StartsWithCom1AndAnEmptyBarThatCountsTheWholeImage) {
  EXPECT_TRUE(form->COM_1->isChecked());
  EXPECT_FALSE(form->COM_2->isChecked() || form->COM_3->isChecked() || form->COM_4->isChecked());
  EXPECT_EQ(form->ComPort1().Port(), "COM1");
  EXPECT_EQ(form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 32768);
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_FALSE(form->ProgressBar1->isTextVisible());
}

TEST_F(WindowLayout, TabGoesLoadProgramPortsCloseHelp) {
  std::vector<QString> order;
  QWidget* widget = form->Button1;
  do {
    // The focus chain is circular, so the walk ends when it comes back to Button1. Only widgets
    // that take Tab focus are kept, so controls without it never appear in the list.
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget->objectName());
    widget = widget->nextInFocusChain();
  } while (widget != form->Button1);
  EXPECT_EQ(order, (std::vector<QString>{"Button1", "Button2", "COM_1", "COM_2", "COM_3", "COM_4", "Button3",
                                         "Button4"}));
}

// The dialog must be both the child named OpenDialog1 and the form's member. In AnyFile mode it
// accepts a typed name even for a file that does not exist, and no suffix is appended.
TEST_F(WindowLayout, OpenDialogOffersHexFilesAndTakesAnyName) {
  const QFileDialog* dialog = form->findChild<QFileDialog*>("OpenDialog1");
  ASSERT_EQ(dialog, form->OpenDialog1);
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Motorola hex-files (*.a20)"});
  EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(dialog->defaultSuffix(), "");
}

// Uses no fixture, so the constructor loads the kernel from a fresh directory made current. No
// program file counts as loaded yet.
TEST(WindowStart, LoadsTheKernelFromTheCurrentDirectoryAndReleasesItOnClose) {
  TempDir dir;
  CopyExample(KernelFileName, dir.Path());
  const CurrentDirectory here(dir.Path());
  KeepSettingsIn(dir.Path() / "config");
  ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  const Images& images = form.LoadedImages();
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_TRUE(images.KernelImage && images.ProgramImage);
  EXPECT_FALSE(images.FileLoaded);
  EXPECT_NE((*images.KernelImage)[0], 0xFF);
  form.show();
  // images refers into the form and is read after close, which must have released both images.
  form.close();
  EXPECT_FALSE(images.KernelImage);
  EXPECT_FALSE(images.ProgramImage);
}

// The directory holds no kernel. The hook records, at the moment the message is shown, whether any
// top-level window is visible.
TEST(WindowStart, MissingKernelIsToldBeforeTheWindowShows) {
  TempDir dir;
  const CurrentDirectory here(dir.Path());
  KeepSettingsIn(dir.Path() / "config");
  ScriptedDialogs dialogs;
  bool windowOnScreen = true;
  dialogs.onMessage = [&](const Message&) {
    windowOnScreen = std::ranges::any_of(QApplication::topLevelWidgets(), &QWidget::isVisible);
  };
  TForm1 form(dialogs);
  EXPECT_EQ(dialogs.messages, std::vector<Message>{KernelLoadFailedMessage()});
  EXPECT_EQ(dialogs.messages[0].text, "Can not load 'Velkor.a20'");
  EXPECT_FALSE(windowOnScreen);
  form.close();
}

}  // namespace
}  // namespace qvr::test
