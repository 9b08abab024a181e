// The README's table of exit statuses is the one --help prints from the code.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "run/ExitCodes.h"

namespace qvr::run {
namespace {

using Row = std::pair<int, std::string>;

// "| 7 | No response from QVR |" as a row, code spans unmarked; nothing for
// any other line.
std::optional<Row> TableRow(const std::string& line) {
  const auto middle = line.find(" | ");
  if (!line.starts_with("| ") || !line.ends_with(" |") || middle == std::string::npos) return std::nullopt;
  const std::string status = line.substr(2, middle - 2);
  if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::string meaning = line.substr(middle + 3, line.size() - 2 - (middle + 3));
  std::erase(meaning, '`');
  return Row{std::stoi(status), meaning};
}

// The rows of the README's exit-status table.
std::vector<Row> ReadmeRows() {
  std::ifstream readme(QVR_README);
  EXPECT_TRUE(readme) << QVR_README;
  std::vector<Row> rows;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("### Exit status of qvr-program")) {
      inTable = true;
    } else if (inTable && line.starts_with("#")) {
      break;
    } else if (const auto row = TableRow(line); inTable && row) {
      rows.push_back(*row);
    }
  }
  return rows;
}

TEST(ExitStatusTable, ReadmeListsEveryStatusOfTheCodeWithItsMeaning) {
  std::vector<Row> code;
  for (const ExitStatusRow& row : ExitStatusTable) code.emplace_back(row.status, row.meaning);
  EXPECT_EQ(ReadmeRows(), code);
}

TEST(ExitStatusTable, EveryStatusOnceAndInOrder) {
  for (std::size_t i = 1; i < std::size(ExitStatusTable); ++i)
    EXPECT_LT(ExitStatusTable[i - 1].status, ExitStatusTable[i].status) << ExitStatusTable[i].meaning;
}

}  // namespace
}  // namespace qvr::run
