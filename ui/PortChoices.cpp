/*
 * Keeps the port each radio button opens, saved under "ports/COM_n" in QSettings. The constructor
 * reads all four, and Point changes one, saving it or deleting it.
 */
#include "ui/PortChoices.h"

#include <QSettings>

#include "ports/PortName.h"

namespace qvr {

namespace {

QSettings Settings() { return QSettings(QStringLiteral("qvr-download"), QStringLiteral("qvr-download")); }

QString Key(int button) { return QString::fromStdString("ports/" + PortChoices::ButtonName(button)); }

}  // namespace

PortChoices::PortChoices() {
  const QSettings settings = Settings();
  for (int button = 1; button <= Buttons; ++button) {
    const std::string port = settings.value(Key(button)).toString().toStdString();
    // A missing or empty setting means the button's own port.
    ports_[button - 1] = port.empty() ? OwnPort(button) : port;
  }
}

std::string PortChoices::ButtonName(int button) { return "COM_" + std::to_string(button); }

std::string PortChoices::OwnPort(int button) { return ComPortName(button); }

const std::string& PortChoices::PortOf(int button) const { return ports_[button - 1]; }

void PortChoices::Point(int button, const std::string& port) {
  // Point(2, "COM2") stores nothing and removes the key, so later runs fall back to COM2
  // themselves.
  const bool own = port.empty() || port == OwnPort(button);
  ports_[button - 1] = own ? OwnPort(button) : port;
  QSettings settings = Settings();
  if (own) {
    settings.remove(Key(button));
  } else {
    settings.setValue(Key(button), QString::fromStdString(port));
  }
}

}  // namespace qvr
