// The station's window at the size a maximised window has on a 1280x1024
// screen, with 4, 8 and 16 slots in every state a tile can be in: every tile
// in sight, no text of a tile cut, and at 16 slots its name, its word and
// what to do large enough to read from two metres. Screenshots are kept in
// the build tree beside the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <iostream>

#include "station/SlotTile.h"
#include "station/StationWindow.h"
#include "station/tests/JobFiles.h"
#include "tests/support/TempDir.h"

namespace qvr::station {
namespace {

// A 1280x1024 screen less the window's title bar.
constexpr QSize Maximised(1280, 990);
constexpr int ReadableAtTwoMetresPx = 24;

run::Outcome Board(int board, ProgramResult result, const std::string& message, const std::string& detail) {
  return {.port = "COM1",
          .board = board,
          .result = result,
          .message = {message, "", MessageIcon::Error},
          .detail = detail,
          .seconds = 7.4};
}

// Tile `index` in a state of its own, the failures with their longest lines.
void ShowSomeState(SlotTile& tile, int index) {
  const std::string detail =
      "Record 3 (0100-017F) was refused with 15, expected 06: reset the device into bootstrap mode and try "
      "again";
  switch (index % 8) {
    case 0:
      tile.ShowBoard(Board(12, ProgramResult::Programmed, "Programming ok", ""));
      return tile.ShowActivity({.state = SlotState::AwaitingRemoval});
    case 1:
      tile.ShowBoard(Board(3, ProgramResult::ProgrammingError, "Programming error", detail));
      return tile.ShowActivity({.state = SlotState::AwaitingRemoval});
    case 2:
      tile.ShowBoard(Board(5, ProgramResult::Interrupted, "Interrupted; /dev/ttyUSB2 closed", ""));
      return tile.ShowActivity({.state = SlotState::AwaitingRemoval});
    case 3:
      return tile.ShowActivity(
          {.state = SlotState::Programming, .phase = Phase::Kernel, .percent = 45, .seconds = 3});
    case 4:
      return tile.ShowActivity({.state = SlotState::PortGone,
                                .reason = "usb:FT5XK2QA: no USB serial adapter with that serial number"});
    case 5:
      return tile.ShowActivity(
          {.state = SlotState::Alarm, .reason = "3 boards in a row failed in Kernel upload"});
    case 6:
      return tile.ShowActivity({.state = SlotState::WaitingForRecord});
    default:
      tile.ShowBoard(Board(8, ProgramResult::Programmed, "Programming ok", ""));
      return tile.ShowActivity({.state = SlotState::Idle});
  }
}

// What the tile says in large type under its word.
QString Instruction(const SlotTile& tile) {
  const QString spoken = tile.Spoken();
  const qsizetype from = spoken.indexOf(": ") + 2;
  qsizetype to = spoken.indexOf(" (", from);
  if (to < 0) to = spoken.indexOf(". ", from);
  return spoken.mid(from, to - from);
}

class TileLayout : public testing::TestWithParam<int> {
 protected:
  test::TempDir dir;
  test::JobFolder jobs{dir.Path()};
};

TEST_P(TileLayout, EveryTileIsWholeAndReadable) {
  const int count = GetParam();
  std::vector<JobSlot> slots;
  for (int i = 0; i < count; ++i)
    slots.push_back({std::string(1, char('A' + i / 4)) + std::to_string(i % 4 + 1),
                     "usb:QVR-NOT-PLUGGED-IN-" + std::to_string(i)});
  StationWindow window;
  ASSERT_TRUE(window.OpenJob(jobs.Write("Door controller", slots)));
  window.resize(Maximised);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == Maximised; }, 2000));
  for (int i = 0; i < count; ++i) ShowSomeState(*window.Tiles()[i], i);
  QApplication::processEvents();

  const std::string shot =
      std::string(QVR_SCREENSHOTS) + "/qvr-station-" + std::to_string(count) + "-slots.png";
  EXPECT_TRUE(window.grab().save(QString::fromStdString(shot)));
  std::cout << "qvr-station, " << count << " slots: " << shot << '\n';

  for (const SlotTile* tile : window.Tiles()) {
    SCOPED_TRACE(tile->Spoken().toStdString());
    const QRect onWindow(tile->mapTo(&window, QPoint(0, 0)), tile->size());
    EXPECT_TRUE(window.rect().contains(onWindow)) << "out of sight";
    for (const QLabel* label : tile->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(tile) || label->text().isEmpty()) continue;
      const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
      const QRect needs =
          QFontMetrics(label->font()).boundingRect(QRect(0, 0, label->width(), 10'000), flags, label->text());
      EXPECT_LE(needs.width(), label->width()) << "cut: " << label->text().toStdString();
      EXPECT_LE(needs.height(), label->height()) << "cut: " << label->text().toStdString();
      const bool large = label->font().bold() || label->text() == Instruction(*tile);
      if (count == 16 && large) {
        EXPECT_GE(label->font().pixelSize(), ReadableAtTwoMetresPx) << label->text().toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, TileLayout, testing::Values(4, 8, 16));

}  // namespace
}  // namespace qvr::station
