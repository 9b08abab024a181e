#include "PortBackend.h"
#include "SerialPort.h"

namespace qvr {

std::unique_ptr<PortBackend> OpenPortBackend(const std::string& portName, std::string& error) {
  return OpenSerialPort(portName, error);
}

}  // namespace qvr
