#include <windows.h>

#include <optional>

#include "common/Win32Handle.h"
#include "common/Win32Text.h"
#include "ports/PortBackend.h"
#include "ports/PortError.h"
#include "ports/PortHolder.h"

namespace qvr {

namespace {

// A byte leaves at about 1 ms per byte at 9600 baud; a write that has not
// gone out after this long means a stuck driver or adapter.
constexpr DWORD WriteTimeoutMs = 2000;

// "COM10" and above open only by their device name; that works for all.
std::wstring DevicePath(const std::string& device) {
  const std::wstring wide = WideFromUtf8(device);
  return wide.starts_with(L"\\\\.\\") ? wide : L"\\\\.\\" + wide;
}

// A port of this PC, read and written with plain Win32 calls and time-outs
// (ReadFile waits at most the time asked, a byte that comes ends it at once),
// which behave alike on Windows and under wine.
class SerialPort : public PortBackend {
 public:
  SerialPort(const PortAddress& port, const PortOptions& options);

  std::optional<AdapterLatency> Latency() const override { return latency_; }
  void Purge() override;
  void Write(std::uint8_t byte) override;
  void Drain() override;
  std::optional<std::uint8_t> Read(int timeoutMs) override;

 private:
  void Configure(const LineSettings& line);
  // The time-outs of the next ReadFile: at most `timeoutMs`, none for 0.
  void SetReadTimeout(int timeoutMs);
  [[noreturn]] void Fail(const std::string& what, DWORD error) const;

  const PortAddress address_;
  Win32Handle handle_;
  std::optional<int> readTimeoutMs_;  // as last set
  std::optional<AdapterLatency> latency_;
};

SerialPort::SerialPort(const PortAddress& port, const PortOptions& options) : address_(port) {
  // No sharing: the port is this program's alone while it is open.
  handle_.Reset(::CreateFileW(DevicePath(port.device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!handle_.IsOpen()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      throw PortError(PortInUseMessage(port.description, port.device) + ": " + Win32ErrorText(error));
    }
    throw PortError(port.description + ": " + Win32ErrorText(error));
  }
  Configure(options.line);
  latency_ = ReadAdapterLatency(port.description, port.device);
}

void SerialPort::Configure(const LineSettings& line) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle_.Get(), &dcb)) Fail("cannot set up the line", ::GetLastError());
  dcb.BaudRate = static_cast<DWORD>(line.baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (!::SetCommState(handle_.Get(), &dcb)) Fail("cannot set up the line", ::GetLastError());
  SetReadTimeout(0);
}

void SerialPort::SetReadTimeout(int timeoutMs) {
  if (readTimeoutMs_ == timeoutMs) return;
  COMMTIMEOUTS timeouts{};
  // 0/0/0 would wait for ever; MAXDWORD/0/0 returns at once with what is there.
  timeouts.ReadIntervalTimeout = timeoutMs == 0 ? MAXDWORD : 0;
  timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
  timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
  if (!::SetCommTimeouts(handle_.Get(), &timeouts)) Fail("cannot set the time-out", ::GetLastError());
  readTimeoutMs_ = timeoutMs;
}

void SerialPort::Purge() {
  if (!::PurgeComm(handle_.Get(), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)) {
    Fail("cannot purge", ::GetLastError());
  }
}

void SerialPort::Write(std::uint8_t byte) {
  DWORD written = 0;
  if (!::WriteFile(handle_.Get(), &byte, 1, &written, nullptr)) Fail("cannot write", ::GetLastError());
  if (written != 1) Fail("cannot write", ERROR_TIMEOUT);
}

// The driver returns from FlushFileBuffers once its queue has gone out.
void SerialPort::Drain() {
  if (!::FlushFileBuffers(handle_.Get())) Fail("cannot write", ::GetLastError());
}

std::optional<std::uint8_t> SerialPort::Read(int timeoutMs) {
  SetReadTimeout(timeoutMs);
  std::uint8_t byte = 0;
  DWORD read = 0;
  if (!::ReadFile(handle_.Get(), &byte, 1, &read, nullptr)) Fail("cannot read", ::GetLastError());
  if (read == 0) return std::nullopt;
  return byte;
}

void SerialPort::Fail(const std::string& what, DWORD error) const {
  throw PortError(address_.description + ": " + what + ": " + Win32ErrorText(error));
}

}  // namespace

std::unique_ptr<PortBackend> OpenSerialPort(const PortAddress& port, const PortOptions& options) {
  return std::make_unique<SerialPort>(port, options);
}

}  // namespace qvr
