#include "station/StationSettings.h"

#include <QFile>
#include <QSettings>
#include <QWidget>

namespace qvr::station {

namespace {

QSettings Settings() { return QSettings("qvr-download", "qvr-station"); }

}  // namespace

void RestoreWindow(QWidget& window) {
  const QByteArray geometry = Settings().value("window/geometry").toByteArray();
  if (geometry.isEmpty() || !window.restoreGeometry(geometry)) window.resize(1024, 720);
}

void SaveWindow(const QWidget& window) { Settings().setValue("window/geometry", window.saveGeometry()); }

std::string LastJob() { return QFile::encodeName(Settings().value("job/last").toString()).toStdString(); }

void RememberJob(const std::string& fileName) {
  Settings().setValue("job/last", QFile::decodeName(QByteArray::fromStdString(fileName)));
}

}  // namespace qvr::station
