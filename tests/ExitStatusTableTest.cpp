// The README's table of exit statuses is the one --help prints from the code.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ExitCodes.h"

namespace qvr::cli {
namespace {

// The rows "| 7 | No response from QVR |" of the README's exit-status table, code spans unmarked.
std::vector<std::pair<int, std::string>> ReadmeRows() {
  std::ifstream readme(QVR_README);
  EXPECT_TRUE(readme) << QVR_README;
  std::vector<std::pair<int, std::string>> rows;
  bool inTable = false;
  const std::regex row(R"(^\| (\d+) \| (.*) \|$)");
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("### Exit status of qvr-program"))
      inTable = true;
    else if (inTable && line.starts_with("#"))
      break;
    std::smatch match;
    if (inTable && std::regex_match(line, match, row)) {
      std::string meaning = match[2];
      std::erase(meaning, '`');
      rows.emplace_back(std::stoi(match[1]), meaning);
    }
  }
  return rows;
}

TEST(ExitStatusTable, ReadmeListsEveryStatusOfTheCodeWithItsMeaning) {
  std::vector<std::pair<int, std::string>> code;
  for (const ExitStatusRow& row : ExitStatusTable) code.emplace_back(row.status, row.meaning);
  EXPECT_EQ(ReadmeRows(), code);
}

TEST(ExitStatusTable, EveryStatusOnceAndInOrder) {
  for (std::size_t i = 1; i < std::size(ExitStatusTable); ++i)
    EXPECT_LT(ExitStatusTable[i - 1].status, ExitStatusTable[i].status) << ExitStatusTable[i].meaning;
}

}  // namespace
}  // namespace qvr::cli
