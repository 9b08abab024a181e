#pragma once

#include <string>

class QWidget;

namespace qvr::station {

// What the window remembers from one run to the next (QSettings): its size
// and place, and the last job it opened.
void RestoreWindow(QWidget& window);
void SaveWindow(const QWidget& window);
// Empty when no job was opened yet.
std::string LastJob();
void RememberJob(const std::string& fileName);

}  // namespace qvr::station
