// "Change job": the dialog that edits the job, the faults it will not write,
// and the window that opens the job it wrote.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "job/JobFile.h"
#include "station/JobDialog.h"
#include "station/StationWindow.h"
#include "station/tests/JobFiles.h"
#include "tests/support/TempDir.h"

namespace qvr::station {
namespace {

// Each test gets a folder of its own and a job with the single slot A1 on /dev/ttyUSB0. The window
// opens that job and clicks "Change job" to bring up the dialog. Members are built in their
// declared order, so the job file exists before the constructor body opens it.
class JobDialogTest : public testing::Test {
 protected:
  JobDialogTest() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.Path() / "config").string()));
    // Qt reads XDG_CONFIG_HOME once a process: each test points the settings at its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir.Path() / "config").string()));
    EXPECT_TRUE(window.OpenJob(file));
    window.changeButton->click();
    // findChild gives null if the click made no dialog; each test asserts on this before using it.
    dialog = window.findChild<JobDialog*>();
  }

  // Column 1 of the slot table holds the port and column 0 holds the name.
  void SetPort(int row, const QString& port) const { dialog->slots->item(row, 1)->setText(port); }

  test::TempDir dir;
  test::JobFolder jobs{dir.Path()};
  const std::string file = jobs.Write("Door controller", {{"A1", "/dev/ttyUSB0"}});
  StationWindow window;
  JobDialog* dialog = nullptr;
};

// One refused edit: `name` labels the test case, `make` spoils the dialog, and `fault` is the
// message the dialog is expected to show.
struct Edit {
  std::string name;
  std::function<void(JobDialog&)> make;
  std::string fault;  // FOLDER stands for the job's folder
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const Edit& edit, std::ostream* os) { *os << edit.name; }

class RefusedEdit : public JobDialogTest, public testing::WithParamInterface<Edit> {};

// A refused accept must leave the dialog open, with its fault shown, and leave the job file on
// disk unchanged.
TEST_P(RefusedEdit, IsNotWrittenAndTheDialogSaysWhy) {
  ASSERT_TRUE(dialog);
  GetParam().make(*dialog);
  dialog->accept();
  std::string fault = GetParam().fault;
  if (const auto at = fault.find("FOLDER"); at != std::string::npos)
    fault.replace(at, 6, dir.Path().string());
  EXPECT_EQ(dialog->fault->text().toStdString(), fault);
  EXPECT_TRUE(dialog->isVisible());
  std::string error;
  EXPECT_EQ(ReadJob(file, error)->name, "Door controller") << "the job file is as it was";
}

// The last argument names each instance after Edit::name.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedEdit,
    testing::Values(
        Edit{"EmptyName", [](JobDialog& d) { d.name->clear(); },
             "the job has no name: give it one, the tiles' window shows it"},
        Edit{"ProgramNotThere", [](JobDialog& d) { d.program->setText("door-rev-d.a20"); },
             "the program file FOLDER/door-rev-d.a20 cannot be read: No such file or directory"},
        Edit{"UnknownPortForm", [](JobDialog& d) { d.slots->item(0, 1)->setText("ttyUSB0"); },
             "slot \"A1\": \"ttyUSB0\" is not a port: use a device path (/dev/ttyUSB0), COM1..COM256, "
             "tcp://HOST:PORT, rfc2217://HOST:PORT or usb:SERIAL (the serial number of a USB adapter, as "
             "qvr-program --list-ports shows it)"},
        Edit{"SlotNamedTwice",
             [](JobDialog& d) {
               // Adds a second row that reuses A1, the name of the first slot.
               d.slots->insertRow(1);
               d.slots->setItem(1, 0, new QTableWidgetItem("A1"));
               d.slots->setItem(1, 1, new QTableWidgetItem("/dev/ttyUSB1"));
             },
             "two slots are named \"A1\": give each slot a name of its own"},
        Edit{"NoSlots", [](JobDialog& d) { d.slots->removeRow(0); },
             "the job has no slots: give it one slot for each fixture"},
        Edit{"SerialWithoutRecord", [](JobDialog& d) { d.serial->setText("7FF0,le32"); },
             "\"serial\" needs \"record\": name the record that keeps the line's boards"}),
    [](const auto& c) { return c.param.name; });

// The record is given relative to the job's folder, which is dir, and is written as a full path.
// serialStart and station are fields the dialog does not show; the test sets them in the file and
// checks that a later edit through the dialog keeps them.
TEST_F(JobDialogTest, KeepsTheRecordAndWhatItDoesNotShow) {
  ASSERT_TRUE(dialog);
  dialog->record->setText("line.sqlite");
  dialog->serial->setText("7FF0,le32");
  dialog->accept();
  std::string error;
  Job job = *ReadJob(file, error);
  EXPECT_EQ(job.record, (dir.Path() / "line.sqlite").string());
  EXPECT_EQ(job.serial, "7FF0,le32");
  job.serialStart = 1000;
  job.station = "bench-3";
  ASSERT_TRUE(WriteJob(job, file, error)) << error;
  ASSERT_TRUE(window.OpenJob(file));
  window.changeButton->click();
  // The first dialog is still a child of the window, so the new one is the last child found.
  auto* again = window.findChildren<JobDialog*>().back();
  again->name->setText("Door controller rev D");
  again->accept();
  const auto edited = ReadJob(file, error);
  ASSERT_TRUE(edited) << error;
  EXPECT_EQ(edited->name, "Door controller rev D");
  EXPECT_EQ(edited->serialStart, 1000);
  EXPECT_EQ(edited->station, "bench-3");
  EXPECT_EQ(edited->serial, "7FF0,le32");
}

TEST_F(JobDialogTest, WritesTheJobAndTheWindowOpensIt) {
  ASSERT_TRUE(dialog);
  dialog->name->setText("Door controller rev D");
  // The button is found by its text, mnemonic included; a new row gets the name "Slot 2".
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == "&Add slot") button->click();
  }
  ASSERT_EQ(dialog->slots->rowCount(), 2);
  EXPECT_EQ(dialog->slots->item(1, 0)->text().toStdString(), "Slot 2");
  SetPort(1, "tcp://bench-box:7002");
  dialog->accept();
  EXPECT_FALSE(dialog->isVisible());
  std::string error;
  const auto job = ReadJob(file, error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->name, "Door controller rev D");
  EXPECT_EQ(job->slots, (std::vector<JobSlot>{{"A1", "/dev/ttyUSB0"}, {"Slot 2", "tcp://bench-box:7002"}}));
  // After the job is written, the window opens it again, so its title and tiles follow the edit.
  EXPECT_EQ(window.windowTitle().toStdString(), "QVR Station – Door controller rev D");
  EXPECT_EQ(window.Tiles().size(), 2u);
}

}  // namespace
}  // namespace qvr::station
