#pragma once

#include <array>
#include <string>

namespace qvr {

// Which port each of the radio buttons COM_1 to COM_4 opens: COM1 to COM4
// unless the user pointed it at another port (a USB adapter on COM7,
// /dev/ttyUSB0, a network port), which the window remembers from one run to
// the next (QSettings). Buttons are numbered from 1.
class PortChoices {
 public:
  static constexpr int Buttons = 4;

  // Reads what was remembered.
  PortChoices();

  // "COM_2": how the window names the button.
  static std::string ButtonName(int button);
  // "COM2": the port the button opens unless pointed elsewhere.
  static std::string OwnPort(int button);

  const std::string& PortOf(int button) const;
  // Points `button` at `port`, and remembers it; its own port, or an empty
  // name, points it back there.
  void Point(int button, const std::string& port);

 private:
  std::array<std::string, Buttons> ports_;
};

}  // namespace qvr
