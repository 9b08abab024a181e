#include "tests/windows/Wine.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace qvr::test {

namespace {

using namespace std::chrono_literals;

// Making a prefix starts every service of a Windows session once.
constexpr auto SetUpTimeout = 180s;

}  // namespace

std::optional<std::string> Wine::Missing() {
  if (QStandardPaths::findExecutable("wine").isEmpty()) return "wine is not installed (scripts/test-windows)";
  for (const char* program : {QVR_WINDOWS_PROGRAM, QVR_WINDOWS_WINDOW, QVR_WINDOWS_STATION}) {
    if (!std::filesystem::exists(program))
      return std::string("no ") + program + " (scripts/windows builds it)";
  }
  return std::nullopt;
}

const Wine& Wine::Prefix(const std::optional<std::string>& display) {
  static Wine wine;
  if (display != wine.display_) wine.StartSession(display);
  return wine;
}

Wine::Wine() {
  std::filesystem::create_directories(QVR_WINE_PREFIX);
  std::string ports = "wineserver -k";
  for (int number = 1; number <= ComPorts; ++number) {
    ports += "; wine reg add 'HKLM\\Software\\Wine\\Ports' /v COM" + std::to_string(number) +
             " /t REG_SZ /d '" + ComLink(number) + "' /f";
  }
  Run(ports);
  StartSession(std::nullopt);
}

// The server is started first and on its own, with nothing of the tests'
// pipes, so that a program's output ends when the program does; and the
// session's services are started once, by wineboot, before the programs.
void Wine::StartSession(const std::optional<std::string>& display) {
  display_ = display;
  Run("wineserver -k; wineserver -w; wineserver -p && wine wineboot");
}

Wine::~Wine() { Run("wineserver -k"); }

void Wine::Run(const std::string& command) const {
  const std::string quiet = "(" + command + ") </dev/null >/dev/null 2>&1";
  const auto done = RunTool({"sh", "-c", quiet + "; true"}, Env(), SetUpTimeout);
  if (!done) ADD_FAILURE() << "wine did not set up: " << command;
}

std::string Wine::ComLink(int number) { return QVR_WINE_COM + std::to_string(number); }

// Wine names the Windows user as the system names its user; "Public" is every user's.
std::filesystem::path Wine::UserFolder() {
  std::error_code error;
  for (const auto& user :
       std::filesystem::directory_iterator(std::string(QVR_WINE_PREFIX) + "/drive_c/users", error)) {
    if (user.path().filename() != "Public") return user.path();
  }
  ADD_FAILURE() << "the prefix has no user folder";
  return {};
}

Environment Wine::Env() const {
  Environment environment = OwnEnvironment();
  environment["WINEPREFIX"] = QVR_WINE_PREFIX;
  environment["WINEDEBUG"] = "-all";
  // No dialog offers to install .NET or a browser engine into the prefix.
  environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  // Wine reads the command line and file names in the locale's encoding.
  environment["LC_ALL"] = "C.UTF-8";
  // The Windows Qt has only the platform of Windows, which draws through wine on `display`.
  environment.erase("QT_QPA_PLATFORM");
  environment.erase("DISPLAY");
  if (display_) environment["DISPLAY"] = *display_;
  return environment;
}

bool Wine::Reg(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"wine", "reg"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, Env(), SetUpTimeout).has_value();
}

std::optional<std::string> Wine::RegValue(const std::string& key, const std::string& name) const {
  const auto shown = RunTool({"wine", "reg", "query", key, "/v", name}, Env(), SetUpTimeout);
  if (!shown) return std::nullopt;
  // "    NAME    REG_SZ    VALUE", its line ended by CR LF.
  const std::regex line("\\s" + name + "\\s+REG_\\w+\\s+([^\\r\\n]*)");
  std::smatch value;
  if (!std::regex_search(*shown, value, line)) return std::nullopt;
  return value[1].str();
}

std::vector<std::string> Wine::Command(const std::string& exe, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"wine", exe};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::uint32_t HeldSerial(const std::filesystem::path& image) {
  constexpr std::size_t SerialAddress = 0x7FF0;
  std::ifstream in(image, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  if (bytes.size() < SerialAddress + 4) return 0;
  std::uint32_t serial = 0;
  for (std::size_t i = 0; i < 4; ++i)
    serial |= static_cast<std::uint32_t>(bytes[SerialAddress + i]) << (8 * i);
  return serial;
}

}  // namespace qvr::test
