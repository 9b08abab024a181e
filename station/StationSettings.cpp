/*
 * Keeps the window's size and place and the last job's path between runs in QSettings under one
 * organisation and application name. Each function opens its own settings object for one read or
 * write.
 */
#include "station/StationSettings.h"

#include <QFile>
#include <QSettings>
#include <QWidget>
#include <filesystem>

namespace qvr::station {

namespace {

QSettings Settings() { return QSettings("qvr-download", "qvr-station"); }

}  // namespace

void RestoreWindow(QWidget& window) {
  const QByteArray geometry = Settings().value("window/geometry").toByteArray();
  // No saved geometry, or geometry Qt refuses, falls back to 1024 by 720.
  if (geometry.isEmpty() || !window.restoreGeometry(geometry)) window.resize(1024, 720);
}

void SaveWindow(const QWidget& window) { Settings().setValue("window/geometry", window.saveGeometry()); }

// An absent key gives an empty QString, so an empty path; encodeName turns the stored text back
// into file-system bytes.
std::string LastJob() { return QFile::encodeName(Settings().value("job/last").toString()).toStdString(); }

// Absolute: the station may next be started from another folder.
void RememberJob(const std::string& fileName) {
  const std::string absolute = std::filesystem::absolute(fileName).lexically_normal().string();
  Settings().setValue("job/last", QFile::decodeName(QByteArray::fromStdString(absolute)));
}

}  // namespace qvr::station
